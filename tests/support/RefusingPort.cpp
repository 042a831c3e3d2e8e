#include "support/RefusingPort.h"

#include <QHostAddress>
#include <QTcpSocket>

quint16 refusingPort()
{
    // Without the shared-address option: with it, another socket that
    // sets it too could bind the same port and listen there.
    static QTcpSocket *const held = [] {
        auto *socket = new QTcpSocket;
        socket->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
        return socket;
    }();
    return held->localPort();
}
