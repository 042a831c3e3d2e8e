/*
 * Stores an offset as decimal seconds, replacing the file only at commit, and computes the offset
 * that turns the present moment into noon.
 */
#include "support/ServiceClockOffset.h"

#include <QDateTime>
#include <QSaveFile>

#include <stdexcept>

void ServiceClockOffset::write(const QString &file, std::chrono::seconds offset)
{
    QSaveFile saved(file);
    if (!saved.open(QIODevice::WriteOnly) || saved.write(QByteArray::number(offset.count())) < 0 || !saved.commit())
        throw std::runtime_error("cannot move the stand-in's clock: " + saved.errorString().toStdString());
}

ServiceClockOffset::Noon ServiceClockOffset::today()
{
    const QDateTime now = QDateTime::currentDateTime();
    // At 15:00 the offset is -10800, at 09:00 it is 10800.
    return {std::chrono::seconds(now.secsTo(QDateTime(now.date(), QTime(12, 0)))), now.date()};
}
