#include "connection/AcceptThread.h"

#include "common/Exception.h"

#include "connection/ConnectionListener.h"
#include "connection/PeerAddress.h"
#include "connection/ServerSocket.h"
#include "program/EventTally.h"
#include "program/ServiceLog.h"

#include <QTcpSocket>

#include <algorithm>
#include <map>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Room in the system's queue for a burst of connections arriving faster
// than the thread takes them; beyond it a connection is dropped unseen, a
// shop's as well as a flood's.
constexpr int ListenBacklog = 1024;

} // namespace

AcceptThread::AcceptThread(const QHostAddress &address, quint16 port, Limits limits, ConnectionStarter startConnection,
                           EventTally &tally)
    : m_address(address)
    , m_port(port)
    , m_limits(limits)
    , m_startConnection(std::move(startConnection))
    , m_tally(tally)
{
}

AcceptThread::~AcceptThread()
{
    // The loop sees the request after its current wait slice, then stops its connections, so this
    // wait covers them too.
    requestInterruption();
    wait();
}

void AcceptThread::startListening()
{
    start();
    // Blocks until run() has either bound the address or stored an error; both paths release the
    // semaphore once, after writing their results.
    m_bound.acquire();
    if (!m_error.isEmpty()) {
        wait();
        throw Exception(u"Cannot listen on "_s + m_address.toString() + u':' + QString::number(m_port) + u": "_s
                        + m_error);
    }
}

void AcceptThread::run()
{
    ConnectionListener listener;
    listener.setListenBacklogSize(ListenBacklog);
    if (!listener.listen(m_address, m_port)) {
        m_error = listener.errorString();
        m_bound.release();
        return;
    }
    m_boundAddress = listener.serverAddress();
    m_boundPort = listener.serverPort();
    m_bound.release();
    while (!isInterruptionRequested()) {
        listener.waitForNewConnection(static_cast<int>(ServerSocket::WaitSlice.count()));
        for (const qintptr descriptor : listener.takeAccepted())
            accept(descriptor);
        reapFinished();
        closeBeyondShares();
        m_tally.flush();
    }
    listener.close();
    stopConnections();
}

void AcceptThread::accept(qintptr descriptor)
{
    const QHostAddress peer = peerAddressOf(descriptor);
    if (!admit(peer)) {
        // Adopting the descriptor lets abort() close it; admit() has already logged the reason.
        QTcpSocket refused;
        refused.setSocketDescriptor(descriptor);
        refused.abort();
        return;
    }
    // One standing is shared by the connection's thread, which may mark it established, and the
    // list entry, through which this thread reads it.
    auto standing = std::make_shared<ConnectionStanding>();
    m_connections.push_back({m_startConnection(descriptor, standing), peer, standing});
    m_connections.back().thread->start();
}

// Counted among the places: not established and not on its way out.
bool AcceptThread::waiting(const Connection &connection) const
{
    return !connection.standing->established && !connection.closing && !connection.thread->isFinished();
}

bool AcceptThread::admit(const QHostAddress &peer)
{
    const auto fromPeer = std::count_if(m_connections.begin(), m_connections.end(),
                                        [&](const Connection &c) { return c.peer == peer && waiting(c); });
    if (fromPeer >= m_limits.perAddress) {
        m_tally.note(u"connections refused, too many from one address"_s,
                     u"too many connections from "_s + peer.toString() + u"; one refused"_s);
        return false;
    }
    const auto waitingInAll
        = std::count_if(m_connections.begin(), m_connections.end(), [this](const Connection &c) { return waiting(c); });
    if (waitingInAll < m_limits.waiting)
        return true;
    // The first met of those least far on is the oldest of them.
    Connection *furthest = nullptr;
    for (Connection &connection : m_connections) {
        if (waiting(connection)
            && (!furthest || connection.standing->progress.load() < furthest->standing->progress.load()))
            furthest = &connection;
    }
    if (m_limits.makeRoom && furthest) {
        // Interrupted, it ends within a wait slice; reaped like any other.
        furthest->close();
        m_tally.note(u"connections that had not signed in closed for newcomers"_s,
                     u"full: a connection from "_s + furthest->peer.toString()
                         + u" that has not signed in is closed for a new one"_s);
        return true;
    }
    m_tally.note(u"connections refused, all places taken"_s, u"too many connections; one refused"_s);
    return false;
}

// A thread that has finished may still be on its way out, and destroying
// it waits for that: it is kept a wait slice first, so that a flood of
// short connections does not hold up the accepting.
void AcceptThread::reapFinished()
{
    std::erase_if(m_ending, [](const Ending &ending) { return ending.since.hasExpired(); });
    for (Connection &connection : m_connections) {
        if (connection.thread->isFinished())
            m_ending.push_back({std::move(connection.thread), QDeadlineTimer(ServerSocket::WaitSlice)});
    }
    std::erase_if(m_connections, [](const Connection &connection) { return !connection.thread; });
}

void AcceptThread::closeBeyondShares()
{
    const auto account = [](const Connection &c) { return c.standing->account(); };
    const auto address = [](const Connection &c) { return c.peer.toString(); };
    // A limit of 0 must not reach closeBeyond, whose last loop relies on the excess being smaller
    // than the share.
    if (m_limits.perAccount > 0)
        closeBeyond(m_limits.perAccount, account, u"account"_s);
    // Runs second, and connections interrupted for their account are no longer counted here, so
    // one closing can satisfy both limits.
    if (m_limits.establishedPerAddress > 0)
        closeBeyond(m_limits.establishedPerAddress, address, u"address"_s);
}

// The newest connection of a share is never closed: it is the shop that
// has just signed in. Of the others the oldest idle go first, then, if
// the share is still too large, the oldest busy ones.
void AcceptThread::closeBeyond(int limit, const std::function<QString(const Connection &)> &shareOf,
                               const QString &what)
{
    std::map<QString, std::vector<Connection *>> shares;
    for (Connection &connection : m_connections) {
        if (!connection.standing->established || connection.closing)
            continue;
        const QString share = shareOf(connection);
        if (!share.isEmpty())
            shares[share].push_back(&connection);
    }
    for (auto &[share, connections] : shares) {
        const std::ptrdiff_t excess = std::ssize(connections) - limit;
        if (excess <= 0)
            continue;
        connections.pop_back();
        std::stable_partition(connections.begin(), connections.end(),
                              [](const Connection *c) { return c->standing->idle.load(); });
        for (std::ptrdiff_t i = 0; i < excess; ++i) {
            Connection &closed = *connections[static_cast<std::size_t>(i)];
            closed.close();
            ServiceLog::line(u"the "_s + what + u' ' + ServiceLog::escaped(share) + u" holds more than "_s
                             + QString::number(limit) + u" signed-in connections: its oldest"_s
                             + (closed.standing->idle ? u" idle"_s : u""_s) + u" one, from "_s + closed.peer.toString()
                             + u", is closed"_s);
        }
    }
}

void AcceptThread::stopConnections()
{
    for (const Connection &connection : m_connections)
        connection.thread->requestInterruption();
    for (const Connection &connection : m_connections)
        connection.thread->wait();
    m_connections.clear();
    m_ending.clear();
}
