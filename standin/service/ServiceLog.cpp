/*
 * Writes diagnostics to stderr as single lines: line() passes its whole text through escaped(), so
 * the only raw newline is the one it appends itself.
 */
#include "ServiceLog.h"

#include <cstdio>

using namespace Qt::StringLiterals;

QString ServiceLog::escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Doubled so that a backslash followed by n in the text stays distinct from an escaped
        // newline.
        if (code == u'\\')
            out += u"\\\\"_s;
        else if (code == u'\n')
            out += u"\\n"_s;
        else if (code == u'\r')
            out += u"\\r"_s;
        else if (code == u'\t')
            out += u"\\t"_s;
        else if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) || code == 0x2028 || code == 0x2029)
            out += u"\\u"_s + QString::number(code, 16).rightJustified(4, u'0');
        else
            out += c;
    }
    return out;
}

namespace ServiceLog {

void line(const QString &text)
{
    const QByteArray bytes = (u"zlkw-backup-service: "_s + escaped(text) + u'\n').toUtf8();
    // One write call per line: stdio locks the stream for it.
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace ServiceLog
