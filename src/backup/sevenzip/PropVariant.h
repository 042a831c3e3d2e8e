#pragma once

#include "backup/sevenzip/SevenZipTypes.h"

#include <QStringView>

#include <cstdint>

// PROPVARIANT values as the 7z handler accepts them (it insists on the
// exact type: a size as VT_UI4 instead of VT_UI8 is E_INVALIDARG).
namespace PropVariant {

SevenZip::PROPVARIANT FromBool(bool value) noexcept;
SevenZip::PROPVARIANT FromUInt32(std::uint32_t value) noexcept;
SevenZip::PROPVARIANT FromUInt64(std::uint64_t value) noexcept;
// ticks: 100 ns since 1601-01-01 UTC.
SevenZip::PROPVARIANT FromFileTime(std::uint64_t ticks) noexcept;
// Owns a new BSTR; throws std::bad_alloc when there is no memory for it.
SevenZip::PROPVARIANT FromString(QStringView text);

// Frees what the value owns and leaves it VT_EMPTY.
void Clear(SevenZip::PROPVARIANT &value) noexcept;

} // namespace PropVariant
