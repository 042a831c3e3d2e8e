#pragma once

#include "program/ServiceClock.h"

#include <QMutex>
#include <QMutexLocker>

// A service clock that tests set; read from the server's session threads.
class FixedClock final : public ServiceClock
{
public:
    explicit FixedClock(const QDateTime &now)
        : m_now(now)
    {
    }

    QDateTime now() const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_now;
    }

    void set(const QDateTime &now)
    {
        const QMutexLocker lock(&m_mutex);
        m_now = now;
    }

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
};
