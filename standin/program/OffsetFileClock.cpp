/*
 * Adds to the system's time the seconds in the first 32 bytes of a file, trimmed of whitespace.
 */
#include "program/OffsetFileClock.h"

#include <QFile>

#include <utility>

OffsetFileClock::OffsetFileClock(QString path)
    : m_path(std::move(path))
{
}

QDateTime OffsetFileClock::now() const
{
    QFile file(m_path);
    const qint64 seconds = file.open(QIODevice::ReadOnly) ? file.read(32).trimmed().toLongLong() : 0;
    return QDateTime::currentDateTime().addSecs(seconds);
}
