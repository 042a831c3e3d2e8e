#include "platform/NoReplaceRename.h"

#include <QFile>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

QString NoReplaceRename::rename(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    // A file system without RENAME_NOREPLACE: link() refuses an existing
    // name just as well, symbolic links included.
    if (errno == EINVAL && ::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return {};
    }
    return QString::fromLocal8Bit(std::strerror(errno));
}
