/*
 * Binds a system-chosen port on the loopback address and wraps each pending socket in a session
 * parented to the listener, so sessions die with it.
 */
#include "tds/TdsListener.h"

#include "tds/TdsSession.h"

#include <QTcpSocket>

TdsListener::TdsListener(TdsServerState &state)
    : m_state(state)
    , m_server(this)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TdsListener::acceptConnections);
}

quint16 TdsListener::listen()
{
    return m_server.listen(QHostAddress::LocalHost) ? m_server.serverPort() : 0;
}

void TdsListener::acceptConnections()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection())
        new TdsSession(socket, m_state, this);
}
