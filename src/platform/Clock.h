#pragma once

#include <QDateTime>

// The local wall clock. Logic asks this instead of the system, so that
// tests can set the time and run a timer's handler at any moment.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
