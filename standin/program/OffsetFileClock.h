#pragma once

#include "program/ServiceClock.h"

#include <QString>

// The system's clock moved on by the whole seconds a file holds, read at
// every call: a test moves the running service's clock by writing the file
// (the archives' names, for one, differ only by the service's second).
// No file, or one that holds no number, moves nothing.
class OffsetFileClock final : public ServiceClock
{
public:
    explicit OffsetFileClock(QString path);

    QDateTime now() const override;

private:
    QString m_path;
};
