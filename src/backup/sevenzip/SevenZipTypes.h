#pragma once

#include <cstdint>

// The plain types and constants of 7-Zip's library interface as 7z.so is
// built for Linux x86-64 (CPP/Common/MyWindows.h, MyGuidDef.h, C/7zTypes.h,
// CPP/7zip/PropID.h of 7-Zip 26.02). They only borrow the Windows names: the
// sizes differ from Windows x64 (32-bit HRESULT and ULONG, 4-byte wchar_t,
// 16-byte PROPVARIANT), so a Windows build needs the OLE types instead.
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
// A length-prefixed string: [UInt32 byte length][characters][0], pointing
// past the prefix; see SysString.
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

namespace Result {
constexpr HRESULT Ok = 0;
constexpr HRESULT False = 1;
constexpr HRESULT NotImplemented = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT NoInterface = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT Pointer = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT Abort = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT Fail = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT Unexpected = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT InvalidFunction = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT ClassNotAvailable = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT OutOfMemory = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT InvalidArgument = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT NegativeSeek = static_cast<HRESULT>(0x80070083u);
// 7-Zip on Linux reports an errno as 0x8800xxxx (facility 0x800 instead
// of Windows' 0x8007xxxx).
constexpr std::uint32_t ErrnoFacility = 0x88000000u;
} // namespace Result

namespace VarType {
constexpr VARTYPE Empty = 0;
constexpr VARTYPE Bstr = 8;
constexpr VARTYPE Bool = 11;
constexpr VARTYPE UInt32 = 19;
constexpr VARTYPE UInt64 = 21;
constexpr VARTYPE FileTime = 64;
} // namespace VarType

constexpr VARIANT_BOOL VariantTrue = -1;
constexpr VARIANT_BOOL VariantFalse = 0;

// Item properties the 7z writer asks for (PropID.h).
namespace PropId {
constexpr PROPID Path = 3;
constexpr PROPID IsDir = 6;
constexpr PROPID Size = 7;
constexpr PROPID Attrib = 9;
constexpr PROPID CTime = 10;
constexpr PROPID ATime = 11;
constexpr PROPID MTime = 12;
constexpr PROPID IsAnti = 21;
} // namespace PropId

// GetModuleProp ids (ICoder.h). InterfaceType 0 means IUnknown has no
// virtual destructor, the layout of 7-Zip 23 and later.
namespace ModuleProp {
constexpr PROPID InterfaceType = 0;
constexpr PROPID Version = 1;
} // namespace ModuleProp

constexpr UInt32 FileAttributeReadOnly = 0x01;
constexpr UInt32 FileAttributeArchive = 0x20;

// Seek origins, numbered as SEEK_SET, SEEK_CUR and SEEK_END.
namespace SeekOrigin {
constexpr UInt32 Set = 0;
constexpr UInt32 Current = 1;
constexpr UInt32 End = 2;
} // namespace SeekOrigin

// The library's exports (C linkage, no stdcall on Linux).
using CreateObjectFunc = HRESULT (*)(const GUID *classId, const GUID *interfaceId, void **object);
using GetHandlerPropertyFunc = HRESULT (*)(PROPID propId, PROPVARIANT *value);
using GetModulePropFunc = HRESULT (*)(PROPID propId, PROPVARIANT *value);

} // namespace SevenZip
