#include "platform/ProgramFileSwap.h"

#include "common/Exception.h"

#include <QFile>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

QString systemError(const QString &anAction)
{
    return anAction + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

void swapProgramFile(const QString &aProgramFile, const QString &aNewFile, const QString &aBackupFile)
{
    const QByteArray program = QFile::encodeName(aProgramFile);
    const QByteArray fresh = QFile::encodeName(aNewFile);
    // The backup is made under a temporary name first, so that a failure
    // leaves the previous backup untouched.
    const QString pendingBackupName = aBackupFile + u".pending"_s;
    const QByteArray pendingBackup = QFile::encodeName(pendingBackupName);
    const auto fail = [&](const QString &anAction) {
        const QString message = systemError(anAction);
        ::unlink(pendingBackup.constData());
        ::unlink(fresh.constData());
        throw Exception(message);
    };

    if (!QFile::setPermissions(aNewFile, QFile::permissions(aProgramFile))) {
        errno = EPERM;
        fail(u"Cannot set the permissions of "_s + aNewFile);
    }
    ::unlink(pendingBackup.constData());
    // A hard link keeps the old program as it is without copying it; the
    // running process keeps its own reference to the file either way.
    if (::link(program.constData(), pendingBackup.constData()) != 0 && !QFile::copy(aProgramFile, pendingBackupName))
        fail(u"Cannot keep "_s + aProgramFile + u" as a backup"_s);
    // rename(2) replaces the name in one step: no moment without a program.
    if (std::rename(fresh.constData(), program.constData()) != 0)
        fail(u"Cannot replace "_s + aProgramFile);
    std::rename(pendingBackup.constData(), QFile::encodeName(aBackupFile).constData());
}
