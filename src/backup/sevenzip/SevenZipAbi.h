#pragma once

#ifdef _WIN32
#include "backup/sevenzip/win/SevenZipPlatformTypes.h"
#else
#include "backup/sevenzip/linux/SevenZipPlatformTypes.h"
#endif

#include <cstddef>
#include <cstdint>

// The plain types of 7-Zip's library interface (CPP/Common/MyWindows.h,
// MyGuidDef.h, C/7zTypes.h of 7-Zip 26.02). What differs between 7z.so and
// 7z.dll (the widths behind the Windows names, the string's allocator,
// the room a value takes) is in each platform's SevenZipPlatformTypes.h.
namespace SevenZip {

using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;

struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend bool operator==(const GUID &, const GUID &) = default;
};

// 100-ns ticks since 1601-01-01 UTC, in two halves.
struct FILETIME
{
    std::uint32_t dwLowDateTime;
    std::uint32_t dwHighDateTime;
};

struct PROPVARIANT
{
    VARTYPE vt;
    std::uint16_t wReserved1;
    std::uint16_t wReserved2;
    std::uint16_t wReserved3;
    union {
        VARIANT_BOOL boolVal;
        UInt32 ulVal;
        UInt64 uhVal;
        FILETIME filetime;
        BSTR bstrVal;
        // The binding never reads it; it gives the union the library's size.
        std::uint8_t valueRoom[PropVariantValueRoom];
    };
};

static_assert(sizeof(HRESULT) == 4 && sizeof(ULONG) == 4 && sizeof(PROPID) == 4);
static_assert(sizeof(wchar_t) == WideCharSize, "the library's wchar_t carries UTF-16 code units");
static_assert(sizeof(GUID) == 16 && sizeof(FILETIME) == 8);
// SetProperties takes an array of values: the stride must be the library's.
static_assert(sizeof(PROPVARIANT) == 8 + PropVariantValueRoom && alignof(PROPVARIANT) == 8);
static_assert(offsetof(PROPVARIANT, ulVal) == 8);

} // namespace SevenZip
