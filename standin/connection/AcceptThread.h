#pragma once

#include "connection/ConnectionStanding.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QSemaphore>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

// Listens and accepts on a thread of its own and owns the connection
// threads it starts. Needs no event loop from anyone: it waits in short
// slices and stops, with all its connections, when asked to. What a
// connection speaks is the business of the thread startConnection makes.
//
// No single host may hold more than a few connections that have not yet
// shown who they are, so that idle peers from one place cannot lock the
// shops out (shops behind one address, once signed in, do not count).
// Those connections have places of their own, which established ones
// never take: where the listener makes room, a full house puts out the
// one furthest from signing in (see ConnectionStanding::Progress), so
// that a new one always gets in and no flood of newcomers, from however
// many addresses, puts out a shop that has signed in or is about to.
// Signed in, one account or one address keeps no more than its share: a
// newer connection puts out its oldest idle one. Refusals and connections
// put out go to the log as counts (EventTally).
class EventTally;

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
        // Connections not yet established, in all.
        int waiting;
        // Connections not yet established, from one address.
        int perAddress;
        // Put out the connection not yet established that is furthest from
        // it when full, instead of refusing the new one.
        bool makeRoom;
        // Established connections of one account, and from one address;
        // past either, the oldest beyond it are closed, idle ones first,
        // so that the newest always stays. 0: no limit.
        int perAccount = 0;
        int establishedPerAddress = 0;
    };

    AcceptThread(const QHostAddress &address, quint16 port, Limits limits, ConnectionStarter startConnection,
                 EventTally &tally);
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
        // Asked to end. Not the thread's interruption request, which reads
        // false again once the thread has finished.
        bool closing = false;

        void close()
        {
            closing = true;
            thread->requestInterruption();
        }
    };
    // A thread that has finished its work, still on its way out.
    struct Ending
    {
        std::unique_ptr<QThread> thread;
        QDeadlineTimer since;
    };

    void accept(qintptr descriptor);
    bool admit(const QHostAddress &peer);
    bool waiting(const Connection &connection) const;
    void reapFinished();
    void closeBeyondShares();
    void closeBeyond(int limit, const std::function<QString(const Connection &)> &shareOf, const QString &what);
    void stopConnections();

    QHostAddress m_address;
    quint16 m_port;
    Limits m_limits;
    ConnectionStarter m_startConnection;
    EventTally &m_tally;
    QSemaphore m_bound;
    QString m_error;
    QHostAddress m_boundAddress;
    quint16 m_boundPort = 0;
    // In the order they were accepted.
    std::vector<Connection> m_connections;
    std::vector<Ending> m_ending;
};
