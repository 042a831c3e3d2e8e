#include "backup/sevenzip/SysString.h"

#include <cstdlib>
#include <cstring>

// 7z.so's SysAllocString/SysFreeString (CPP/Common/MyWindows.cpp): one
// malloc block [UInt32 byte length][wchar_t units][wchar_t 0], freed as
// free(text - 4). Windows 7z.dll uses OLE's allocator instead.

namespace SysString {

namespace {

constexpr std::size_t PrefixSize = sizeof(std::uint32_t);

} // namespace

SevenZip::BSTR Alloc(QStringView text) noexcept
{
    const auto length = static_cast<std::size_t>(text.size());
    auto *block = static_cast<char *>(std::malloc(PrefixSize + (length + 1) * sizeof(wchar_t)));
    if (block == nullptr)
        return nullptr;
    const auto byteLength = static_cast<std::uint32_t>(length * sizeof(wchar_t));
    std::memcpy(block, &byteLength, PrefixSize);
    auto *units = reinterpret_cast<wchar_t *>(block + PrefixSize);
    for (std::size_t i = 0; i < length; ++i)
        units[i] = static_cast<wchar_t>(text[static_cast<qsizetype>(i)].unicode());
    units[length] = L'\0';
    return units;
}

void Free(SevenZip::BSTR text) noexcept
{
    if (text != nullptr)
        std::free(reinterpret_cast<char *>(text) - PrefixSize);
}

} // namespace SysString
