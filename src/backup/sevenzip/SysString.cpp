#include "SysString.h"

namespace SysString {

std::wstring WideUnits(QStringView text)
{
    std::wstring units(static_cast<std::size_t>(text.size()), L'\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        units[static_cast<std::size_t>(i)] = static_cast<wchar_t>(text[i].unicode());
    return units;
}

} // namespace SysString
