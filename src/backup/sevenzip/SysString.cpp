/*
 * Converts between Qt strings and wchar_t strings unit by unit, so surrogate pairs survive both
 * ways.
 */
#include "backup/sevenzip/SysString.h"

namespace SysString {

std::wstring WideUnits(QStringView text)
{
    std::wstring units(static_cast<std::size_t>(text.size()), L'\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        units[static_cast<std::size_t>(i)] = static_cast<wchar_t>(text[i].unicode());
    return units;
}

QString ToQString(SevenZip::BSTR text)
{
    QString result;
    // Stops at the first zero unit; the BSTR's length prefix is not consulted.
    for (const wchar_t *unit = text; unit != nullptr && *unit != L'\0'; ++unit)
        result.append(QChar(static_cast<char16_t>(*unit)));
    return result;
}

} // namespace SysString
