#include "DbxSocket.h"

#include "Exception.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace {

// Indy's RSStackError format with the Windows error numbers and texts.
QString socketError(int number, const QString &text)
{
    return u"Socket Error # "_s + QString::number(number) + u"\r\n"_s + text;
}

constexpr qint64 ReadChunk = 256 * 1024;

} // namespace

DbxSocket::DbxSocket(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds readTimeout)
    : m_connectTimeout(connectTimeout)
    , m_readTimeout(readTimeout)
{
}

void DbxSocket::connectTo(const QString &host, quint16 port)
{
    m_socket.connectToHost(host, port);
    if (!m_socket.waitForConnected(static_cast<int>(m_connectTimeout.count())))
        fail("connect");
    // The protocol is one small request, one reply: Nagle's algorithm with
    // delayed acknowledgements would stall every round trip.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void DbxSocket::write(const QByteArray &bytes)
{
    if (m_socket.write(bytes) != bytes.size())
        fail("write");
    QElapsedTimer elapsed;
    elapsed.start();
    while (m_socket.bytesToWrite() > 0) {
        const qint64 left = m_readTimeout.count() - elapsed.elapsed();
        if (left <= 0 || !m_socket.waitForBytesWritten(static_cast<int>(left)))
            fail("write");
    }
}

void DbxSocket::close()
{
    // A graceful close, so that the last message (disconnect) is not lost
    // to a reset; the wait is short, the peer has nothing left to say.
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState && !m_socket.waitForDisconnected(1000))
        m_socket.abort();
    m_buffer.clear();
    m_bufferPosition = 0;
}

bool DbxSocket::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

char DbxSocket::peek()
{
    if (m_bufferPosition >= m_buffer.size())
        fill();
    return m_buffer[m_bufferPosition];
}

char DbxSocket::next()
{
    const char c = peek();
    ++m_bufferPosition;
    ++m_position;
    return c;
}

QByteArray DbxSocket::take(std::int64_t count)
{
    QByteArray out;
    out.reserve(count);
    while (out.size() < count) {
        if (m_bufferPosition >= m_buffer.size())
            fill();
        const qsizetype piece = std::min<qsizetype>(count - out.size(), m_buffer.size() - m_bufferPosition);
        out.append(m_buffer.constData() + m_bufferPosition, piece);
        m_bufferPosition += piece;
        m_position += piece;
    }
    return out;
}

void DbxSocket::fill()
{
    if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(static_cast<int>(m_readTimeout.count())))
        fail("read");
    m_buffer = m_socket.read(ReadChunk);
    m_bufferPosition = 0;
    if (m_buffer.isEmpty())
        fail("read");
}

void DbxSocket::fail(const char *phase)
{
    const QAbstractSocket::SocketError error = m_socket.error();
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
