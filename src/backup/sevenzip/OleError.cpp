/*
 * Turns HRESULT codes into the user's text or an Exception.
 */
#include "backup/sevenzip/OleError.h"

#include "common/Exception.h"

using namespace Qt::StringLiterals;

QString SysErrorMessage(SevenZip::HRESULT code)
{
    const QString text = SystemErrorText(code);
    if (!text.isEmpty())
        return text;
    const auto value = static_cast<std::uint32_t>(code);
    return u"Unknown error 0x%1"_s.arg(QString::number(value, 16).toUpper().rightJustified(8, u'0'));
}

void OleCheck(SevenZip::HRESULT code)
{
    // Only negative codes are failures; a positive one such as S_FALSE (1) passes like 0.
    if (code < 0)
        throw Exception(SysErrorMessage(code));
}
