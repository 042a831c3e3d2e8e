#pragma once

#include "backup/sevenzip/SevenZipTypes.h"

#include <QString>
#include <QStringView>

#include <string>

// Strings as the library takes them. Its wchar_t carries UTF-16 code units
// even where wchar_t is 4 bytes wide (CPP/Common/UTFConvert.h; 7zOut.cpp
// stores the low 16 bits of each): a character beyond the BMP goes as its
// two surrogates, never as one UTF-32 value.
namespace SysString {

// The UTF-16 units of text, each widened to one wchar_t, zero-terminated.
std::wstring WideUnits(QStringView text);

// The text of a string the library made; empty for null.
QString ToQString(SevenZip::BSTR text);

// A BSTR the library may free: it releases the ones it receives with its
// own SysFreeString, so the block must have the library's layout and come
// from the same allocator. Null when memory runs out.
SevenZip::BSTR Alloc(QStringView text) noexcept;
void Free(SevenZip::BSTR text) noexcept;

} // namespace SysString
