/*
 * Plays a remote host with a blocking TCP socket bound to a chosen loopback address. No event loop
 * is needed: the wait calls move the data and also let the socket notice that the other side has
 * closed.
 */
#include "standin/LoopbackPeer.h"

#include <QElapsedTimer>
#include <QHostAddress>

using namespace Qt::StringLiterals;

LoopbackPeer::LoopbackPeer(int host, quint16 port)
    : LoopbackPeer(QHostAddress(u"127.0.0.%1"_s.arg(host)), port)
{
}

LoopbackPeer::LoopbackPeer(const QHostAddress &from, quint16 port, int receiveBuffer)
{
    // Binding before connecting fixes the source address the service sees; port 0 lets the system
    // pick a free one.
    m_socket.bind(from, 0);
    if (receiveBuffer > 0) {
        // Before connecting, so that the window offered is small from the start.
        m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBuffer);
        m_socket.setReadBufferSize(receiveBuffer);
    }
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    m_socket.waitForConnected(5000);
}

QHostAddress LoopbackPeer::manyAddress(int n)
{
    return QHostAddress((127U << 24) | (1U << 16) | static_cast<quint32>(n / 250 << 8)
                        | static_cast<quint32>(n % 250 + 1));
}

void LoopbackPeer::send(const QByteArray &bytes)
{
    if (!connected())
        return;
    m_socket.write(bytes);
    while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(1000)) { }
}

QByteArray LoopbackPeer::read(int milliseconds)
{
    if (m_socket.bytesAvailable() == 0)
        m_socket.waitForReadyRead(milliseconds);
    return m_socket.readAll();
}

QByteArray LoopbackPeer::readUntil(const QByteArray &needle)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (!got.contains(needle) && clock.elapsed() < 5000) {
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(100) && !connected())
            break;
        got += m_socket.readAll();
    }
    return got;
}

bool LoopbackPeer::closedWithin(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (!connected())
            return true;
        // Without this wait the state would never change.
        m_socket.waitForReadyRead(100);
        m_socket.readAll();
    }
    return !connected();
}

bool LoopbackPeer::stillOpen()
{
    m_socket.waitForReadyRead(0);
    m_socket.readAll();
    return connected();
}
