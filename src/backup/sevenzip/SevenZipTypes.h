#pragma once

#include "backup/sevenzip/SevenZipAbi.h"

// The constants of 7-Zip's library interface (C/7zTypes.h, CPP/7zip/PropID.h,
// ICoder.h of 7-Zip 26.02), the same on every platform; the types they
// use are the platform's (SevenZipAbi.h).
namespace SevenZip {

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

// Item properties the 7z writer asks for and the reader gives (PropID.h).
namespace PropId {
constexpr PROPID Path = 3;
constexpr PROPID IsDir = 6;
constexpr PROPID Size = 7;
constexpr PROPID Attrib = 9;
constexpr PROPID CTime = 10;
constexpr PROPID ATime = 11;
constexpr PROPID MTime = 12;
constexpr PROPID Encrypted = 15;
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

// The library's exports (C linkage, the calling convention of its methods).
using CreateObjectFunc = HRESULT(SEVENZIP_CALL *)(const GUID *classId, const GUID *interfaceId, void **object);
using GetHandlerPropertyFunc = HRESULT(SEVENZIP_CALL *)(PROPID propId, PROPVARIANT *value);
using GetModulePropFunc = HRESULT(SEVENZIP_CALL *)(PROPID propId, PROPVARIANT *value);

} // namespace SevenZip
