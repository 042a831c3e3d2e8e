#pragma once

#include <QByteArray>
#include <QTcpSocket>

// A raw connection from a chosen loopback address (the whole of 127/8
// reaches the service), so that one test can play several hosts.
class LoopbackPeer
{
public:
    // From 127.0.0.<host>.
    LoopbackPeer(int host, quint16 port);

    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &bytes);
    // What has arrived within the time, without waiting for more once something has.
    QByteArray read(int milliseconds = 5000);
    // What arrives until it holds needle, the service closes, or 5 s pass.
    QByteArray readUntil(const QByteArray &needle);
    // True once the service has closed or reset the connection; what
    // arrives meanwhile is dropped.
    bool closedWithin(int milliseconds);
    // Looks whether the service has closed the connection, without waiting.
    bool stillOpen();

    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
};
