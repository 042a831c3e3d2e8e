#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The work folder's note of a backup lock this program asked for and has
// not released yet. It is written, and on the disk, before the lock is
// asked for, completed with the lock's identifier once the server granted
// it, and removed once the lock is gone. So a job killed in between leaves
// it behind, and the next job, or the next start, releases exactly that
// lock, never one that somebody else took after it.
class BackupLockRecord
{
public:
    struct Lock
    {
        // The database as the server was asked for it ("localhost:/…").
        QString connection;
        // The database file, whose header tells whether the lock still holds.
        QString file;
        // When the lock was asked for (UTC), and the identifier of the
        // database's last lock then: a lock granted since has another.
        QDateTime asked;
        QByteArray before;
        // The identifier the server gave the lock; empty while it is asked for.
        QByteArray id;
    };

    explicit BackupLockRecord(QString path);

    // Throws Exception when the note cannot be written: a lock nobody
    // knows of would stay on the shop's database.
    void write(const Lock &lock) const;
    // A note of an older version, with neither time nor identifier, reads
    // as a lock nobody can prove to be ours.
    std::optional<Lock> read() const;
    void remove() const;

private:
    QString m_path;
};
