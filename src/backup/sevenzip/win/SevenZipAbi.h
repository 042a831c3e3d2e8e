#pragma once

#include <cstddef>
#include <cstdint>

// The plain types of 7-Zip's library interface as 7z.dll is built for
// Windows x64: the OLE types themselves (CPP/Common/MyWindows.h includes
// <windows.h> there), spelled here without it so that its macros stay out
// of every file that uses the library.
namespace SevenZip {

// x64 has one calling convention; on 32-bit Windows every export and
// interface method would need __stdcall.
static_assert(sizeof(void *) == 8, "the binding drives the x64 7z.dll");

using HRESULT = long;
using ULONG = unsigned long;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using PROPID = ULONG;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
// OLE's string (SysAllocStringLen, SysFreeString in oleaut32): the library
// frees the ones it receives with SysFreeString.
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
        // OLE's widest members, a count and a pointer; the binding never
        // uses them, but they make the union 16 bytes on x64.
        struct
        {
            ULONG cbSize;
            std::uint8_t *pBlobData;
        } blob;
    };
};

static_assert(sizeof(HRESULT) == 4 && sizeof(ULONG) == 4 && sizeof(PROPID) == 4);
static_assert(sizeof(wchar_t) == 2, "7z.dll takes UTF-16 in 2-byte wchar_t");
static_assert(sizeof(GUID) == 16 && sizeof(FILETIME) == 8);
// SetProperties takes an array of values: the stride must be the library's.
static_assert(sizeof(PROPVARIANT) == 24 && alignof(PROPVARIANT) == 8);
static_assert(offsetof(PROPVARIANT, ulVal) == 8);

// The library's file, looked for in the program's directory.
inline constexpr char16_t LibraryFileName[] = u"7z.dll";

namespace ModuleProp {
// What a module without GetModuleProp has: on Windows, IUnknown never had
// a virtual destructor, so 7-Zip before 23 has the same layout
// (UI/Common/LoadCodecs.cpp).
constexpr UInt32 InterfaceTypeWithoutModuleProp = 0;
} // namespace ModuleProp

} // namespace SevenZip
