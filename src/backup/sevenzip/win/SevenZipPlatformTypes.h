#pragma once

#include <cstddef>
#include <cstdint>

// 7z.dll, built for Windows (32-bit or x64), uses the OLE types themselves
// (CPP/Common/MyWindows.h includes <windows.h> there); they are spelled
// here without it so that its macros stay out of every file that uses the
// library. Included through SevenZipAbi.h.

// On 32-bit Windows the exports are STDAPI and the interface methods
// STDMETHODCALLTYPE, both __stdcall; x64 has one calling convention.
#ifdef _WIN64
#define SEVENZIP_CALL
#else
#define SEVENZIP_CALL __stdcall
#endif

namespace SevenZip {

using HRESULT = long;
using ULONG = unsigned long;
using PROPID = ULONG;
// OLE's string (SysAllocStringLen, SysFreeString in oleaut32): the library
// frees the ones it receives with SysFreeString.
using BSTR = wchar_t *;

inline constexpr std::size_t WideCharSize = 2;
// OLE's widest member, a blob's count and pointer, makes the union 16
// bytes on x64; on 32-bit Windows the 64-bit numbers are the widest.
inline constexpr std::size_t PropVariantValueRoom = sizeof(void *) == 8 ? 16 : 8;

// The library's file, looked for in the program's directory.
inline constexpr char16_t LibraryFileName[] = u"7z.dll";

namespace ModuleProp {
// What a module without GetModuleProp has: on Windows, IUnknown never had
// a virtual destructor, so 7-Zip before 23 has the same layout
// (UI/Common/LoadCodecs.cpp).
constexpr std::uint32_t InterfaceTypeWithoutModuleProp = 0;
} // namespace ModuleProp

} // namespace SevenZip
