#pragma once

#include <QString>

// Room on the disk where the server keeps the tills' changes while the
// database is in the backup lock. Under the lock every page a till changes
// goes into the delta file beside the database, and releasing the lock
// writes those pages back into the main file, which may grow by as much. A
// disk that fills meanwhile fails the tills' writes, and the lock cannot
// even be released: a backup must never cost the shop its sales. So the
// lock is taken only with room for what the tills may write during the
// copy, twice over (the delta, and the main file's growth when it is
// merged), and the copy stops, and the lock goes, once the room left would
// no longer take the merge of what the delta holds.
class LockRoom
{
public:
    // database: the database file; delta: where its changes go under the lock.
    LockRoom(QString database, QString delta);

    // Why the lock must not be taken; empty when there is room.
    QString whyNotToLock() const;
    // Why the copy must stop and the lock go; empty while there is room.
    QString whyToStop() const;

    // The room the lock needs for a database of this size: a reserve, and
    // twice what the tills may change in the time the copy is expected to
    // take, never more than the whole database twice.
    static qint64 neededToLock(qint64 databaseBytes);
    // The room that must stay while the lock holds, with a delta of this size.
    static qint64 neededWhileLocked(qint64 deltaBytes);

    // Left for the tills' writes between two looks, and for the merge's own.
    static constexpr qint64 Reserve = qint64{32} * 1024 * 1024;
    // A slow shop disk copying the database while the tills work on it, and
    // a busy shop's changes meanwhile: a till committing without pause
    // through a local server wrote some 2 MB a second into the delta.
    static constexpr qint64 CopyBytesPerSecond = qint64{40} * 1024 * 1024;
    static constexpr qint64 ChangedBytesPerSecond = qint64{4} * 1024 * 1024;

private:
    qint64 available() const;
    static QString megabytes(qint64 bytes);

    QString m_database;
    QString m_delta;
};
