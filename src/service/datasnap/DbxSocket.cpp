#include "service/datasnap/DbxSocket.h"

#include "common/Exception.h"
#include "common/NetworkWaits.h"

#include "service/datasnap/DbxProtocolError.h"

#include <QEventLoop>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Indy's RSStackError format with the Windows error numbers and texts.
QString socketError(int number, const QString &text)
{
    return u"Socket Error # "_s + QString::number(number) + u"\r\n"_s + text;
}

constexpr qint64 ReadChunk = 256 * 1024;

} // namespace

DbxSocket::DbxSocket(const Limits &limits)
    : m_limits(limits)
{
}

void DbxSocket::beginRequest()
{
    m_requestDeadline.setRemainingTime(m_limits.requestDeadline);
    m_replyStart = position();
}

std::chrono::milliseconds DbxSocket::patience() const
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_requestDeadline.remainingTimeAsDuration());
    return std::min(m_limits.readTimeout, left);
}

// Checked before the bytes are read or room is made for them, so that an
// oversized reply costs nothing; the rest of it is never read.
void DbxSocket::requireReplyRoom(std::int64_t count)
{
    if (position() - m_replyStart + count <= m_limits.maxReplyBytes)
        return;
    m_socket.abort();
    throw DbxProtocolError::replyTooLarge(m_limits.maxReplyBytes);
}

template<typename Done>
DbxSocket::Wait DbxSocket::waitUntil(std::chrono::milliseconds aTimeout, Done done)
{
    const NetworkWaits::Scope waiting;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (const auto signal : {&QAbstractSocket::connected, &QAbstractSocket::disconnected})
        QObject::connect(&m_socket, signal, &loop, &QEventLoop::quit);
    QObject::connect(&m_socket, &QIODevice::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&m_socket, &QIODevice::bytesWritten, &loop, &QEventLoop::quit);
    QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    timer.start(aTimeout);
    while (!done()) {
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            return Wait::Broken;
        if (!timer.isActive())
            return Wait::TimedOut;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return Wait::Done;
}

void DbxSocket::connectTo(const QString &host, quint16 port)
{
    m_socket.connectToHost(host, port);
    const Wait wait
        = waitUntil(m_limits.connectTimeout, [this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    if (wait != Wait::Done)
        fail("connect", wait);
    // The protocol is one small request, one reply: Nagle's algorithm with
    // delayed acknowledgements would stall every round trip.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void DbxSocket::write(const QByteArray &bytes)
{
    if (m_socket.write(bytes) != bytes.size())
        fail("write");
    const Wait wait = waitUntil(patience(), [this] { return m_socket.bytesToWrite() == 0; });
    if (wait != Wait::Done)
        fail("write", wait);
}

void DbxSocket::close()
{
    // A graceful close, so that the last message (disconnect) is not lost
    // to a reset; the wait is short, the peer has nothing left to say.
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState && !m_socket.waitForDisconnected(1000))
        m_socket.abort();
    discardBuffered();
}

bool DbxSocket::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void DbxSocket::beforeTake(std::int64_t count)
{
    requireReplyRoom(count);
}

QByteArray DbxSocket::nextPiece()
{
    requireReplyRoom(1);
    const Wait wait = waitUntil(patience(), [this] { return m_socket.bytesAvailable() > 0; });
    if (wait != Wait::Done)
        fail("read", wait);
    QByteArray piece = m_socket.read(ReadChunk);
    if (piece.isEmpty())
        fail("read");
    return piece;
}

void DbxSocket::fail(const char *phase, Wait wait)
{
    const QAbstractSocket::SocketError error
        = wait == Wait::TimedOut ? QAbstractSocket::SocketTimeoutError : m_socket.error();
    const bool connecting = qstrcmp(phase, "connect") == 0;
    m_socket.abort();
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        throw Exception(socketError(10061, u"Connection refused."_s));
    case QAbstractSocket::HostNotFoundError:
        throw Exception(socketError(11001, u"Host not found."_s));
    case QAbstractSocket::RemoteHostClosedError:
        throw Exception(u"Connection Closed Gracefully."_s);
    case QAbstractSocket::NetworkError:
        throw Exception(socketError(10051, u"Network is unreachable."_s));
    case QAbstractSocket::SocketAccessError:
        throw Exception(socketError(10013, u"Permission denied."_s));
    case QAbstractSocket::SocketTimeoutError:
        // The DBX client's own texts for its ConnectTimeout and
        // CommunicationTimeout properties.
        throw Exception(connecting ? u"Connection timeout error"_s : u"Communication timeout error"_s);
    default:
        throw Exception(socketError(10053, u"Software caused connection abort."_s));
    }
}
