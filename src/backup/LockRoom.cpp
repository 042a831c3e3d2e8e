/*
 * Two checks, one before the lock and one while it holds, compare the free space on the delta's
 * disk with a computed need; an empty answer means go on.
 */
#include "backup/LockRoom.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

LockRoom::LockRoom(QString database, QString delta)
    : m_database(std::move(database))
    , m_delta(std::move(delta))
{
}

QString LockRoom::whyNotToLock() const
{
    const qint64 needed = neededToLock(QFileInfo(m_database).size());
    const qint64 left = available();
    if (left >= needed)
        return {};
    return u"数据库所在磁盘只剩 %1 MB，在备份锁下拷贝至少需要 %2 MB，以免收银的修改写满磁盘"_s.arg(megabytes(left),
                                                                                                   megabytes(needed));
}

QString LockRoom::whyToStop() const
{
    const qint64 needed = neededWhileLocked(QFileInfo(m_delta).size());
    const qint64 left = available();
    if (left >= needed)
        return {};
    return u"拷贝期间数据库所在磁盘只剩 %1 MB（至少要留 %2 MB），为了不让收银的修改写满磁盘，已停止拷贝并解除备份锁"_s
        .arg(megabytes(left), megabytes(needed));
}

qint64 LockRoom::neededToLock(qint64 databaseBytes)
{
    // Whole seconds and the remainder are multiplied apart, because size times rate would overflow
    // from 2 TB on.
    const qint64 changedDuringCopy = databaseBytes / CopyBytesPerSecond * ChangedBytesPerSecond
        + databaseBytes % CopyBytesPerSecond * ChangedBytesPerSecond / CopyBytesPerSecond;
    // A 400 MB database takes 10 s, 40 MB change meanwhile, and 32 + 2 * (40 + 32) = 176 MB are
    // needed; for 10 MB the file itself is the smaller term, giving 52 MB.
    return Reserve + 2 * std::min(databaseBytes, changedDuringCopy + Reserve);
}

qint64 LockRoom::neededWhileLocked(qint64 deltaBytes)
{
    return std::max(Reserve, deltaBytes);
}

qint64 LockRoom::available() const
{
    // The delta's folder: the file itself may not be there yet.
    QStorageInfo disk(QFileInfo(m_delta).absolutePath());
    disk.refresh();
    // A disk that cannot be queried counts as full, so both checks refuse.
    return disk.isValid() ? disk.bytesAvailable() : 0;
}

QString LockRoom::megabytes(qint64 bytes)
{
    return QString::number(std::max<qint64>(bytes, 0) / (1024 * 1024));
}
