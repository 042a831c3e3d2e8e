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
    // From any address of 127/8; with a receiveBuffer, the system and the
    // socket hold at most about that many bytes of what arrives unread,
    // so that a peer that does not read stops taking what it is sent.
    LoopbackPeer(const QHostAddress &from, quint16 port, int receiveBuffer = 0);

    // The n-th of many addresses in 127.1/16, as rotating addresses would
    // be, none of them 127.0.0.x.
    static QHostAddress manyAddress(int n);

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
