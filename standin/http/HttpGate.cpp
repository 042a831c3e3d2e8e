#include "http/HttpGate.h"

#include "connection/PeerAddress.h"
#include "http/RequestGuard.h"
#include "http/SendQueue.h"
#include "program/ServiceClock.h"

#include <QHash>
#include <QTcpSocket>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

HttpGate::HttpGate(const ServiceClock &clock, std::chrono::milliseconds requestTimeout)
    : m_clock(clock)
    , m_requestTimeout(requestTimeout)
    , m_tally(clock)
{
    m_flushTally.callOnTimeout(this, [this] { m_tally.flush(); });
    m_flushTally.start(1s);
}

void HttpGate::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor) || !makePlaceFor(unmappedAddress(socket->peerAddress()))) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    m_connections.push_back({socket, unmappedAddress(socket->peerAddress()), true});
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 bytes) {
        if (Connection *connection = find(socket))
            connection->written += bytes;
    });
    new RequestGuard(socket, m_clock, m_requestTimeout, [this](QTcpSocket *admitted) { admit(admitted); });
}

bool HttpGate::makePlaceFor(const QHostAddress &peer)
{
    const auto held = std::count_if(m_connections.begin(), m_connections.end(),
                                    [&peer](const Connection &connection) { return connection.peer == peer; });
    if (held >= MaxPerAddress) {
        m_tally.note(u"web connections refused, too many from one address"_s,
                     u"too many web connections from "_s + peer.toString() + u"; one refused"_s);
        return false;
    }
    if (static_cast<int>(m_connections.size()) < MaxConnections)
        return true;
    auto victim = slowestReader();
    if (victim != m_connections.end()) {
        m_tally.note(u"slow web readers closed for newcomers"_s,
                     u"web connections full: a slow reader from "_s + victim->peer.toString()
                         + u" is closed for one from "_s + peer.toString());
    } else if (victim = idleOfBusiest(peer); victim != m_connections.end()) {
        m_tally.note(u"idle web connections closed for newcomers"_s,
                     u"web connections full: an idle one from "_s + victim->peer.toString()
                         + u" is closed for one from "_s + peer.toString());
    } else {
        m_tally.note(u"web connections refused, all places taken"_s,
                     u"too many web connections; one from "_s + peer.toString() + u" refused"_s);
        return false;
    }
    QTcpSocket *socket = victim->socket;
    m_connections.erase(victim);
    socket->abort();
    socket->deleteLater();
    return true;
}

// What a client has taken of its answer is what was written less what the
// system still holds unacknowledged; the second from the answer's start
// on keeps a client that has just been answered from counting as slow. A
// connection waiting for its answer (a password check) is none, nor one
// that has taken all it was sent. Of those alike, the oldest.
std::vector<HttpGate::Connection>::iterator HttpGate::slowestReader()
{
    const QDateTime now = m_clock.now();
    auto slowest = m_connections.end();
    qint64 slowestRate = SlowReaderRate;
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->idle || it->written == 0)
            continue;
        const qint64 unacknowledged = unacknowledgedBytes(it->socket->socketDescriptor());
        if (unacknowledged == 0 && it->socket->bytesToWrite() == 0)
            continue;
        const qint64 taken = std::max<qint64>(it->written - unacknowledged, 0);
        const qint64 rate = taken / std::max<qint64>(it->answerSince.secsTo(now), 1);
        if (rate < slowestRate) {
            slowest = it;
            slowestRate = rate;
        }
    }
    return slowest;
}

// The first idle connection met of the address holding the most is that
// address's oldest; one no busier than the newcomer's stays.
std::vector<HttpGate::Connection>::iterator HttpGate::idleOfBusiest(const QHostAddress &peer)
{
    QHash<QHostAddress, int> held;
    for (const Connection &connection : m_connections)
        ++held[connection.peer];
    auto victim = m_connections.end();
    int most = held.value(peer);
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->idle && held.value(it->peer) > most) {
            victim = it;
            most = held.value(it->peer);
        }
    }
    return victim;
}

void HttpGate::admit(QTcpSocket *socket)
{
    if (Connection *connection = find(socket)) {
        connection->idle = false;
        connection->answerSince = m_clock.now();
    }
    addPendingConnection(socket);
    // The request is already buffered, so no further readyRead may come to
    // make the server look at it.
    QMetaObject::invokeMethod(socket, &QTcpSocket::readyRead, Qt::QueuedConnection);
}

void HttpGate::forget(QTcpSocket *socket)
{
    std::erase_if(m_connections, [socket](const Connection &connection) { return connection.socket == socket; });
}

HttpGate::Connection *HttpGate::find(QTcpSocket *socket)
{
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [socket](const Connection &connection) { return connection.socket == socket; });
    return found == m_connections.end() ? nullptr : &*found;
}
