#pragma once

#include <QTcpServer>

#include <chrono>

class ServiceClock;

// The listening socket of the web side. It keeps at most MaxConnections
// open, refusing more, and gives Qt's HTTP server (which binds it) a
// connection only once its RequestGuard has seen a whole and sound
// request in it.
class HttpGate final : public QTcpServer
{
public:
    HttpGate(const ServiceClock &clock, std::chrono::milliseconds requestTimeout);

    static constexpr int MaxConnections = 64;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void admit(QTcpSocket *socket);

    const ServiceClock &m_clock;
    std::chrono::milliseconds m_requestTimeout;
    int m_open = 0;
};
