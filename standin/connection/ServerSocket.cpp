/*
 * Lets a session read and write its client socket with plain blocking calls. Incoming bytes reach
 * the DbxStreamInput base through nextPiece(), while beforeNext() and beforeTake() charge them
 * against the budget that startMessage() opens; write() returns only once Qt's buffer is empty.
 * Both directions wait in WaitSlice steps and look at the deadline and the thread's interruption
 * flag between them, so a stuck peer ends in ConnectionClosed instead of a hung thread.
 */
#include "connection/ServerSocket.h"

#include "common/Exception.h"

#include "service/datasnap/DbxProtocolError.h"

#include "connection/ConnectionClosed.h"

#include <QElapsedTimer>
#include <QThread>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 ReadChunk = 256 * 1024;
constexpr qint64 IdleLimitMs = std::chrono::milliseconds(ServerSocket::IdleLimit).count();

} // namespace

ServerSocket::ServerSocket(qintptr descriptor)
{
    if (!m_socket.setSocketDescriptor(descriptor))
        throw Exception(u"Cannot take over the connection: "_s + m_socket.errorString());
    // One small request, one reply: Nagle's algorithm with delayed
    // acknowledgements would stall every more_blob round trip.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void ServerSocket::write(const QByteArray &bytes)
{
    if (m_socket.write(bytes) != bytes.size())
        throw ConnectionClosed(u"write failed: "_s + m_socket.errorString());
    QElapsedTimer stalled;
    stalled.start();
    // QTcpSocket::write() only queues the bytes; the waits below are what push them out.
    while (m_socket.bytesToWrite() > 0) {
        checkStopping();
        // A peer that reads slowly must not outlast it either.
        if (m_deadline.hasExpired())
            throw ConnectionClosed(m_deadlineReason);
        const qint64 before = m_socket.bytesToWrite();
        // A false result may just mean that the slice ran out, so the socket's state decides
        // whether the peer is gone.
        if (!m_socket.waitForBytesWritten(static_cast<int>(WaitSlice.count()))
            && m_socket.state() != QAbstractSocket::ConnectedState)
            throw ConnectionClosed(u"the client closed the connection"_s);
        // Any shrinking of the backlog counts as progress, so a large reply may take longer than
        // IdleLimit in total.
        if (m_socket.bytesToWrite() < before)
            stalled.restart();
        else if (stalled.elapsed() > IdleLimitMs)
            throw ConnectionClosed(u"the client stopped reading"_s);
    }
}

void ServerSocket::startMessage(std::int64_t limit)
{
    m_messageStart = position();
    m_messageLimit = limit;
}

void ServerSocket::setDeadline(QDeadlineTimer deadline, QString reason)
{
    m_deadline = deadline;
    m_deadlineReason = std::move(reason);
}

void ServerSocket::spend(std::int64_t count) const
{
    // Compares with what is left instead of adding count to what was used, which could overflow
    // for a huge count. With a limit of 100 and 40 bytes consumed, 60 passes and 61 throws.
    if (count > m_messageLimit - (position() - m_messageStart))
        throw DbxProtocolError(u"A message of more than "_s + QString::number(m_messageLimit) + u" bytes"_s);
}

void ServerSocket::close()
{
    // abort() discards whatever is still buffered; a write() that returned has already drained its
    // bytes.
    m_socket.abort();
}

QString ServerSocket::peer() const
{
    return m_socket.peerAddress().toString() + u':' + QString::number(m_socket.peerPort());
}

QByteArray ServerSocket::nextPiece()
{
    QElapsedTimer idle;
    idle.start();
    while (true) {
        // Checked also while bytes keep coming: a peer that trickles them
        // must not restart the clock.
        if (m_deadline.hasExpired())
            throw ConnectionClosed(m_deadlineReason);
        // Looked at before the socket's state, so that bytes which arrived ahead of a disconnect
        // are still delivered.
        if (m_socket.bytesAvailable() > 0)
            break;
        checkStopping();
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            throw ConnectionClosed(u"the client closed the connection"_s);
        if (idle.elapsed() > IdleLimitMs)
            throw ConnectionClosed(u"the client stayed silent too long"_s);
        m_socket.waitForReadyRead(static_cast<int>(WaitSlice.count()));
    }
    return m_socket.read(ReadChunk);
}

void ServerSocket::checkStopping() const
{
    if (QThread::currentThread()->isInterruptionRequested())
        throw ConnectionClosed(u"the service is stopping"_s);
}
