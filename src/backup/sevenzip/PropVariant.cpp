/*
 * Builds tagged values for the 7-Zip library: each maker sets the type and then the one union
 * member that belongs to it. Only a string value owns memory, so whoever makes one must pass it to
 * Clear or hand its ownership on.
 */
#include "backup/sevenzip/PropVariant.h"

#include "backup/sevenzip/SysString.h"

#include <new>

namespace PropVariant {

namespace {

SevenZip::PROPVARIANT OfType(SevenZip::VARTYPE type) noexcept
{
    // Zeroes the reserved words too, so no stray bytes reach the library.
    SevenZip::PROPVARIANT value{};
    value.vt = type;
    return value;
}

} // namespace

SevenZip::PROPVARIANT FromBool(bool value) noexcept
{
    SevenZip::PROPVARIANT result = OfType(SevenZip::VarType::Bool);
    result.boolVal = value ? SevenZip::VariantTrue : SevenZip::VariantFalse;
    return result;
}

SevenZip::PROPVARIANT FromUInt32(std::uint32_t value) noexcept
{
    SevenZip::PROPVARIANT result = OfType(SevenZip::VarType::UInt32);
    result.ulVal = value;
    return result;
}

SevenZip::PROPVARIANT FromUInt64(std::uint64_t value) noexcept
{
    SevenZip::PROPVARIANT result = OfType(SevenZip::VarType::UInt64);
    result.uhVal = value;
    return result;
}

SevenZip::PROPVARIANT FromFileTime(std::uint64_t ticks) noexcept
{
    SevenZip::PROPVARIANT result = OfType(SevenZip::VarType::FileTime);
    // The cast keeps the low 32 bits: ticks 0x123456789 give low 0x23456789 and high 1.
    result.filetime.dwLowDateTime = static_cast<std::uint32_t>(ticks);
    result.filetime.dwHighDateTime = static_cast<std::uint32_t>(ticks >> 32);
    return result;
}

SevenZip::PROPVARIANT FromString(QStringView text)
{
    SevenZip::PROPVARIANT result = OfType(SevenZip::VarType::Bstr);
    result.bstrVal = SysString::Alloc(text);
    if (result.bstrVal == nullptr)
        throw std::bad_alloc();
    return result;
}

void Clear(SevenZip::PROPVARIANT &value) noexcept
{
    if (value.vt == SevenZip::VarType::Bstr)
        SysString::Free(value.bstrVal);
    // Back to the empty type, so a second Clear does not free the string again.
    value = OfType(SevenZip::VarType::Empty);
}

} // namespace PropVariant
