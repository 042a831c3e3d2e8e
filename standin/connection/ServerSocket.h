#pragma once

#include "service/datasnap/DbxStreamInput.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <chrono>
#include <limits>

// The service's end of one client connection: a blocking socket in the
// session's own thread, read as a DataSnap message stream. Waits are cut
// into short slices so that the service can stop its sessions; a peer
// that closes, falls silent for too long, misses the deadline while
// sending or reading, or a stopping service throws ConnectionClosed.
class ServerSocket final : public DbxStreamInput
{
public:
    // Throws Exception when the descriptor is no usable socket.
    explicit ServerSocket(qintptr descriptor);

    void write(const QByteArray &bytes);
    // The next message may take at most limit bytes; more throws
    // DbxProtocolError before anything is allocated for it.
    void startMessage(std::int64_t limit);
    // Reading past the deadline throws ConnectionClosed, however busy the
    // peer is; QDeadlineTimer::Forever lifts it.
    void setDeadline(QDeadlineTimer deadline, QString reason);
    QDeadlineTimer deadline() const { return m_deadline; }
    QString deadlineReason() const { return m_deadlineReason; }
    void close();
    // "host:port" of the client, for the log.
    QString peer() const;
    QHostAddress peerAddress() const { return m_socket.peerAddress(); }

    static constexpr std::chrono::milliseconds WaitSlice{100};
    static constexpr std::chrono::minutes IdleLimit{10};

private:
    void beforeNext() override { spend(1); }
    void beforeTake(std::int64_t count) override { spend(count); }
    QByteArray nextPiece() override;
    void spend(std::int64_t count) const;
    void checkStopping() const;

    QTcpSocket m_socket;
    std::int64_t m_messageStart = 0;
    std::int64_t m_messageLimit = std::numeric_limits<std::int64_t>::max();
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    QString m_deadlineReason;
};
