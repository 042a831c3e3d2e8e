#pragma once

#include <cstddef>
#include <cstdint>

// What 7z.so, built for Linux x86-64, makes of the Windows names: HRESULT
// and ULONG are 32-bit even though long is 64, wchar_t is 4 bytes and a
// value 16. Included through SevenZipAbi.h.
// The one calling convention of x86-64.
#define SEVENZIP_CALL

namespace SevenZip {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using PROPID = std::uint32_t;
// One malloc block [UInt32 byte length][characters][0], pointing past the
// prefix; the library frees it as free(text - 4) (MyWindows.cpp).
using BSTR = wchar_t *;

inline constexpr std::size_t WideCharSize = 4;
// The widest member of a value's union is 8 bytes.
inline constexpr std::size_t PropVariantValueRoom = 8;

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
constexpr std::uint32_t InterfaceTypeWithoutModuleProp = 1;
} // namespace ModuleProp

} // namespace SevenZip
