/*
 * Opens a throwaway socket, waits up to the timeout and reports whether the connection came up.
 */
#include "platform/NetworkProbe.h"

#include <QTcpSocket>

bool NetworkProbe::canConnect(const QString &host, quint16 port, std::chrono::milliseconds timeout)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    const bool connected = socket.waitForConnected(static_cast<int>(timeout.count()));
    socket.abort();
    return connected;
}
