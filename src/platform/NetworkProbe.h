#pragma once

#include <QString>

#include <chrono>

// Whether a TCP connection to a host can be made right now: the check the
// client makes before it tries the backup service, so that an unplugged
// network gives a short notice instead of a long wait.
class NetworkProbe
{
public:
    static bool canConnect(const QString &host, quint16 port, std::chrono::milliseconds timeout);
};
