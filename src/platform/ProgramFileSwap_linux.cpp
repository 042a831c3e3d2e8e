#include "platform/ProgramFileSwap.h"

#include "common/Exception.h"
#include "platform/CheckedSaveFile.h"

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

// Where a file system has no second names for a file: every write checked,
// the copy in place only when whole.
void copyChecked(const QString &aFrom, const QString &aTo)
{
    QFile source(aFrom);
    if (!source.open(QIODevice::ReadOnly))
        throw Exception(u"Cannot read "_s + aFrom + u": "_s + source.errorString());
    CheckedSaveFile copy(aTo, source.permissions());
    constexpr qint64 Piece = 1024 * 1024;
    while (!source.atEnd()) {
        const QByteArray piece = source.read(Piece);
        if (piece.isEmpty())
            throw Exception(u"Cannot read "_s + aFrom + u": "_s + source.errorString());
        copy.append(piece);
    }
    copy.commit();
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
    const auto fail = [&](const QString &aMessage) {
        ::unlink(pendingBackup.constData());
        ::unlink(fresh.constData());
        throw Exception(aMessage);
    };

    if (!QFile::setPermissions(aNewFile, QFile::permissions(aProgramFile))) {
        errno = EPERM;
        fail(systemError(u"Cannot set the permissions of "_s + aNewFile));
    }
    ::unlink(pendingBackup.constData());
    // A hard link keeps the old program as it is without copying it; the
    // running process keeps its own reference to the file either way.
    if (::link(program.constData(), pendingBackup.constData()) != 0) {
        try {
            copyChecked(aProgramFile, pendingBackupName);
        } catch (const Exception &error) {
            fail(u"Cannot keep "_s + aProgramFile + u" as a backup: "_s + error.message());
        }
    }
    // The old program must be safely kept before it loses its name.
    if (std::rename(pendingBackup.constData(), QFile::encodeName(aBackupFile).constData()) != 0)
        fail(systemError(u"Cannot keep "_s + aProgramFile + u" as "_s + aBackupFile));
    // Left where the backup was that file already (a program put back by
    // restoreProgramFile): rename(2) then does nothing.
    ::unlink(pendingBackup.constData());
    // rename(2) replaces the name in one step: no moment without a program.
    if (std::rename(fresh.constData(), program.constData()) != 0)
        fail(systemError(u"Cannot replace "_s + aProgramFile));
}

void restoreProgramFile(const QString &aProgramFile, const QString &aBackupFile, const QString &aAsideFile)
{
    const QByteArray program = QFile::encodeName(aProgramFile);
    const QByteArray backup = QFile::encodeName(aBackupFile);
    const QByteArray aside = QFile::encodeName(aAsideFile);
    ::unlink(aside.constData());
    // A second name of the kept program, which then replaces the new one in
    // one step; the kept one stays for another time.
    if (::link(backup.constData(), aside.constData()) == 0) {
        const bool renamed = std::rename(aside.constData(), program.constData()) == 0;
        const QString message = systemError(u"Cannot put "_s + aBackupFile + u" back as "_s + aProgramFile);
        // Left where the program was that file already.
        ::unlink(aside.constData());
        if (!renamed)
            throw Exception(message);
        return;
    }
    if (std::rename(backup.constData(), program.constData()) != 0)
        throw Exception(systemError(u"Cannot put "_s + aBackupFile + u" back as "_s + aProgramFile));
}
