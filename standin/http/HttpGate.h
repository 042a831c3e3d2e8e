#pragma once

#include "program/EventTally.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <chrono>
#include <vector>

class ServiceClock;

// The listening socket of the web side. It keeps at most MaxConnections
// open, and at most MaxPerAddress from one address, so that silent
// connections from one place cannot lock everyone else out. When every
// place is taken, a newcomer gets one by putting out a slow reader first:
// of the connections whose answer is under way and not yet all taken,
// the one that has taken least of it a second, if that is below
// SlowReaderRate; failing one, the oldest idle connection (its request
// not yet whole) of the address that holds the most. So clients that hold
// their downloads open by hardly reading them cannot keep the shops from
// the address service. It gives Qt's HTTP server (which binds it) a
// connection only once its RequestGuard has seen a whole and sound
// request in it. Refusals and connections put out go to the log as
// counts (EventTally).
class HttpGate final : public QTcpServer
{
public:
    HttpGate(const ServiceClock &clock, std::chrono::milliseconds requestTimeout);

    static constexpr int MaxConnections = 64;
    static constexpr int MaxPerAddress = 16;
    // Bytes a second of its answer a client must take, on average since
    // the answer began, not to count as a slow reader; the DataSnap
    // side's floor for uploads.
    static constexpr qint64 SlowReaderRate = 16 * 1024;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection
    {
        QTcpSocket *socket;
        QHostAddress peer;
        // Its request not yet whole.
        bool idle;
        // By the service's clock, once the request was whole.
        QDateTime answerSince = {};
        // Of the answer, passed on to the system.
        qint64 written = 0;
    };

    // Whether a connection from peer may be kept, after making room for it.
    bool makePlaceFor(const QHostAddress &peer);
    std::vector<Connection>::iterator slowestReader();
    std::vector<Connection>::iterator idleOfBusiest(const QHostAddress &peer);
    void admit(QTcpSocket *socket);
    void forget(QTcpSocket *socket);
    Connection *find(QTcpSocket *socket);

    const ServiceClock &m_clock;
    std::chrono::milliseconds m_requestTimeout;
    // In the order they were accepted.
    std::vector<Connection> m_connections;
    EventTally m_tally;
    QTimer m_flushTally;
};
