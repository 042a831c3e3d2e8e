/*
 * Decides which accepted sockets get a place and when the HTTP server sees them.
 * incomingConnection asks makePlaceFor, records the socket as idle and leaves it to a
 * RequestGuard, whose callback admit marks it busy and passes it on. Both limits are counted from
 * m_connections, so an entry stays there until its socket is destroyed or put out.
 */
#include "http/HttpGate.h"

#include "connection/PeerAddress.h"
#include "http/RequestGuard.h"
#include "program/ServiceLog.h"

#include <QHash>
#include <QTcpSocket>

#include <algorithm>

using namespace Qt::StringLiterals;

HttpGate::HttpGate(const ServiceClock &clock, std::chrono::milliseconds requestTimeout)
    : m_clock(clock)
    , m_requestTimeout(requestTimeout)
{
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
    // forget only compares the pointer: when destroyed is emitted, the QTcpSocket part of the
    // object is already gone.
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    new RequestGuard(socket, m_clock, m_requestTimeout, [this](QTcpSocket *admitted) { admit(admitted); });
}

bool HttpGate::makePlaceFor(const QHostAddress &peer)
{
    QHash<QHostAddress, int> held;
    for (const Connection &connection : m_connections)
        ++held[connection.peer];
    // The newcomer is not in the list yet, so with 16 held the 17th is refused, even if other
    // places are free.
    if (held.value(peer) >= MaxPerAddress) {
        ServiceLog::line(u"too many web connections from "_s + peer.toString() + u"; one refused"_s);
        return false;
    }
    if (static_cast<int>(m_connections.size()) < MaxConnections)
        return true;
    // The first idle connection met of the address holding the most is
    // that address's oldest; one no busier than the newcomer's stays.
    auto victim = m_connections.end();
    // Starting from the newcomer's own count spares equals: if it holds 3, only an address with 4
    // or more can lose a connection. Busy connections count towards the total but are not chosen.
    int most = held.value(peer);
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->idle && held.value(it->peer) > most) {
            victim = it;
            most = held.value(it->peer);
        }
    }
    if (victim == m_connections.end()) {
        ServiceLog::line(u"too many web connections; one from "_s + peer.toString() + u" refused"_s);
        return false;
    }
    ServiceLog::line(u"web connections full: an idle one from "_s + victim->peer.toString()
                     + u" is closed for one from "_s + peer.toString());
    // The pointer is copied because erase invalidates victim. Erasing here frees the place at
    // once, while deleteLater acts only later.
    QTcpSocket *socket = victim->socket;
    m_connections.erase(victim);
    socket->abort();
    socket->deleteLater();
    return true;
}

void HttpGate::admit(QTcpSocket *socket)
{
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [socket](const Connection &connection) { return connection.socket == socket; });
    if (found != m_connections.end())
        found->idle = false;
    addPendingConnection(socket);
    // The request is already buffered, so no further readyRead may come to
    // make the server look at it.
    QMetaObject::invokeMethod(socket, &QTcpSocket::readyRead, Qt::QueuedConnection);
}

void HttpGate::forget(QTcpSocket *socket)
{
    std::erase_if(m_connections, [socket](const Connection &connection) { return connection.socket == socket; });
}
