#include "HttpGate.h"

#include "RequestGuard.h"

#include <QTcpSocket>

HttpGate::HttpGate(const ServiceClock &clock, std::chrono::milliseconds requestTimeout)
    : m_clock(clock)
    , m_requestTimeout(requestTimeout)
{
}

void HttpGate::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor) || m_open >= MaxConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_open;
    connect(socket, &QObject::destroyed, this, [this] { --m_open; });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    new RequestGuard(socket, m_clock, m_requestTimeout, [this](QTcpSocket *admitted) { admit(admitted); });
}

void HttpGate::admit(QTcpSocket *socket)
{
    addPendingConnection(socket);
    // The request is already buffered, so no further readyRead may come to
    // make the server look at it.
    QMetaObject::invokeMethod(socket, &QTcpSocket::readyRead, Qt::QueuedConnection);
}
