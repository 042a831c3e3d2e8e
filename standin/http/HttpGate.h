#pragma once

#include <QHostAddress>
#include <QTcpServer>

#include <chrono>
#include <vector>

class ServiceClock;

// The listening socket of the web side. It keeps at most MaxConnections
// open, and at most MaxPerAddress from one address, so that silent
// connections from one place cannot lock everyone else out; when every
// place is taken, a newcomer gets one by putting out the oldest idle
// connection (its request not yet whole) of the address that holds the
// most. It gives Qt's HTTP server (which binds it) a connection only once
// its RequestGuard has seen a whole and sound request in it.
class HttpGate final : public QTcpServer
{
public:
    HttpGate(const ServiceClock &clock, std::chrono::milliseconds requestTimeout);

    static constexpr int MaxConnections = 64;
    static constexpr int MaxPerAddress = 16;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection
    {
        QTcpSocket *socket;
        QHostAddress peer;
        // Its request not yet whole.
        bool idle;
    };

    // Whether a connection from peer may be kept, after making room for it.
    bool makePlaceFor(const QHostAddress &peer);
    void admit(QTcpSocket *socket);
    void forget(QTcpSocket *socket);

    const ServiceClock &m_clock;
    std::chrono::milliseconds m_requestTimeout;
    // In the order they were accepted.
    std::vector<Connection> m_connections;
};
