#pragma once

#include <QDateTime>

// The service's clock: sign-in expiry, today's upload count, the log's
// dates and GetCurDateTime all read it, so tests can fix the day.
class ServiceClock
{
public:
    virtual ~ServiceClock() = default;

    // Local wall-clock time, as the vendor's Windows service reports it.
    virtual QDateTime now() const = 0;
};
