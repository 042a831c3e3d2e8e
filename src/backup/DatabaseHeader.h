#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a Firebird database file says of itself in its header page, read
// straight from the file (with full sharing, so also while a server holds
// it): whether it is in the backup lock (nbackup -L, ALTER DATABASE BEGIN
// BACKUP), when its main file stops changing, or merging its changes back.
// A copy taken under the lock carries the lock's state until it is fixed up.
class DatabaseHeader
{
public:
    enum class BackupLock { None, Held, Merging, Unreadable };

    static BackupLock backupLockOf(const QString &file);
    // The identifier the server draws each time the database goes into the
    // backup lock, kept in the header after the lock ends: the same value
    // while the lock holds is the same lock. Empty when the database never
    // was locked or the header cannot be read.
    static QByteArray backupIdOf(const QString &file);
    // Where the server keeps the changes while the lock holds: the file the
    // database names, or the default beside it.
    static QString deltaFileOf(const QString &file);
};
