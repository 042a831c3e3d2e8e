#pragma once

#include "connection/ConnectionStanding.h"

#include <QHostAddress>
#include <QSemaphore>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

// Listens and accepts on a thread of its own and owns the connection
// threads it starts. Needs no event loop from anyone: it waits in short
// slices and stops, with all its connections, when asked to. What a
// connection speaks is the business of the thread startConnection makes,
// so the DataSnap and the HTTP listener share this one.
//
// No single host may hold more than a few connections that have not yet
// shown who they are, so that idle peers from one place cannot lock the
// shops out (shops behind one address, once signed in, do not count);
// and where the listener makes room, a full house puts out its oldest
// such peer, so that a new one always gets in. Signed in, one account or
// one address keeps no more than its share either: a newer connection
// puts out its oldest idle one.
class AcceptThread final : public QThread
{
public:
    // Makes the (not yet started) thread that serves an accepted connection;
    // the thread must end soon once its interruption is requested, and may
    // mark the connection established through the standing it is given.
    using ConnectionStarter
        = std::function<std::unique_ptr<QThread>(qintptr descriptor, std::shared_ptr<ConnectionStanding> standing)>;

    struct Limits
    {
        int total;
        // Connections not yet established, from one address.
        int perAddress;
        // Put out the oldest connection not yet established when full,
        // instead of refusing the new one.
        bool makeRoom;
        // Established connections of one account, and from one address;
        // past either, the oldest beyond it are closed, idle ones first,
        // so that the newest always stays. 0: no limit.
        int perAccount = 0;
        int establishedPerAddress = 0;
    };

    AcceptThread(const QHostAddress &address, quint16 port, Limits limits, ConnectionStarter startConnection);
    ~AcceptThread() override;

    // Starts the thread and returns once the address is bound; throws
    // Exception with the system's reason when it cannot be.
    void startListening();
    QHostAddress boundAddress() const { return m_boundAddress; }
    quint16 boundPort() const { return m_boundPort; }

protected:
    void run() override;

private:
    struct Connection
    {
        std::unique_ptr<QThread> thread;
        QHostAddress peer;
        std::shared_ptr<ConnectionStanding> standing;
    };

    void accept(qintptr descriptor);
    bool admit(const QHostAddress &peer);
    void reapFinished();
    void closeBeyondShares();
    void closeBeyond(int limit, const std::function<QString(const Connection &)> &shareOf, const QString &what);
    void stopConnections();

    QHostAddress m_address;
    quint16 m_port;
    Limits m_limits;
    ConnectionStarter m_startConnection;
    QSemaphore m_bound;
    QString m_error;
    QHostAddress m_boundAddress;
    quint16 m_boundPort = 0;
    // In the order they were accepted.
    std::vector<Connection> m_connections;
};
