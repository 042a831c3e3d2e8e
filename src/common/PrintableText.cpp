#include "common/PrintableText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The bidirectional formatting characters are UAX #9's (Table 1 and
// ALM); shown, they reorder what follows them, so that a name reads as
// another name.
bool isControl(char16_t code)
{
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) || code == 0x2028 || code == 0x2029
        || code == 0x061C || (code >= 0x200B && code <= 0x200F) || (code >= 0x202A && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
}

} // namespace

namespace PrintableText {

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Doubling the backslash keeps the output unambiguous: a typed backslash and n come out as
        // \\n, a real line feed as \n.
        if (code == u'\\')
            out += u"\\\\"_s;
        else if (code == u'\n')
            out += u"\\n"_s;
        else if (code == u'\r')
            out += u"\\r"_s;
        else if (code == u'\t')
            out += u"\\t"_s;
        else if (isControl(code))
            out += u"\\u"_s + QString::number(code, 16).rightJustified(4, u'0');
        else
            out += c;
    }
    return out;
}

bool hasNoControls(const QString &text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) { return isControl(c.unicode()); });
}

} // namespace PrintableText
