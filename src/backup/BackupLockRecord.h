#pragma once

#include <QString>

#include <optional>

// The work folder's note of a backup lock this program asked for and has
// not released yet. It is written before the lock is asked for and removed
// once the lock is gone, so a job killed in between leaves it behind and
// the next job, or the next start, releases exactly that lock, never one
// that somebody else took.
class BackupLockRecord
{
public:
    struct Lock
    {
        // The database as the server was asked for it ("localhost:/…").
        QString connection;
        // The database file, whose header tells whether the lock still holds.
        QString file;
    };

    explicit BackupLockRecord(QString path);

    // Throws Exception when the note cannot be written: a lock nobody
    // knows of would stay on the shop's database.
    void write(const Lock &lock) const;
    std::optional<Lock> read() const;
    void remove() const;

private:
    QString m_path;
};
