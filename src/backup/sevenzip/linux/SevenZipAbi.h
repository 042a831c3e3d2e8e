#pragma once

#include <cstddef>
#include <cstdint>

// The plain types of 7-Zip's library interface as 7z.so is built for Linux
// x86-64 (CPP/Common/MyWindows.h, MyGuidDef.h, C/7zTypes.h of 7-Zip 26.02).
// They only borrow the Windows names: HRESULT and ULONG are 32-bit even
// though long is 64, wchar_t is 4 bytes and PROPVARIANT 16.
namespace SevenZip {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using PROPID = std::uint32_t;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
// One malloc block [UInt32 byte length][characters][0], pointing past the
// prefix; the library frees it as free(text - 4) (MyWindows.cpp).
using BSTR = wchar_t *;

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
    };
};

static_assert(sizeof(HRESULT) == 4 && sizeof(ULONG) == 4 && sizeof(PROPID) == 4);
static_assert(sizeof(wchar_t) == 4, "7z.so passes UTF-16 code units in 4-byte wchar_t");
static_assert(sizeof(GUID) == 16 && sizeof(FILETIME) == 8);
// SetProperties takes an array of values: the stride must be the library's.
static_assert(sizeof(PROPVARIANT) == 16 && alignof(PROPVARIANT) == 8);
static_assert(offsetof(PROPVARIANT, ulVal) == 8);

namespace Result {
// 7-Zip on Linux reports an errno as 0x8800xxxx (facility 0x800 instead
// of Windows' 0x8007xxxx).
constexpr std::uint32_t ErrnoFacility = 0x88000000u;
} // namespace Result

// The library's file, looked for in the program's directory.
inline constexpr char16_t LibraryFileName[] = u"7z.so";

namespace ModuleProp {
// What a module without GetModuleProp has: p7zip and 7-Zip before 23 gave
// IUnknown a virtual destructor outside Windows (UI/Common/LoadCodecs.cpp).
constexpr UInt32 InterfaceTypeWithoutModuleProp = 1;
} // namespace ModuleProp

} // namespace SevenZip
