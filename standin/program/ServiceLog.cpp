#include "program/ServiceLog.h"

#include "common/PrintableText.h"

#include <cstdio>

using namespace Qt::StringLiterals;

QString ServiceLog::escaped(const QString &text)
{
    return PrintableText::escaped(text);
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
