#pragma once

#include <QString>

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
};
