#include "faults/FaultRelay.h"

#include "support/LoopbackSockets.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <utility>

struct FaultRelay::Connection
{
    int client = -1;
    int service = -1;
    // Set by the client's side before it passes the marker on, so that the
    // reply it provokes cannot slip through undelayed.
    std::atomic<bool> delayArmed{false};
    // The service is cut off; nothing of it reaches the client any more.
    std::atomic<bool> muted{false};
    std::thread worker;
};

namespace {

void sendAll(int socket, const char *bytes, qint64 count)
{
    for (qint64 sent = 0; sent < count;) {
        const ssize_t n = ::send(socket, bytes + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

} // namespace

FaultRelay::FaultRelay(quint16 servicePort, Plan plan)
    : m_plan(std::move(plan))
    , m_servicePort(servicePort)
{
    m_listener = listenOnLoopback(8, m_port);
    m_acceptor = std::thread([this] {
        while (true) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            auto connection = std::make_unique<Connection>();
            connection->client = client;
            connection->service = connectToLoopback(m_servicePort);
            if (connection->service < 0) {
                // No service behind the relay: the client sees its connection end.
                ::close(client);
                continue;
            }
            const std::lock_guard lock(m_mutex);
            if (m_closing) {
                ::close(connection->service);
                ::close(client);
                return;
            }
            Connection &added = *m_connections.emplace_back(std::move(connection));
            added.worker = std::thread([this, &added] { serve(added); });
        }
    });
}

FaultRelay::~FaultRelay()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
        m_changed.notify_all();
    }
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_acceptor.join();
    for (const auto &connection : m_connections) {
        ::shutdown(connection->client, SHUT_RDWR);
        ::shutdown(connection->service, SHUT_RDWR);
    }
    // The sockets are closed only once no thread uses them, so that no
    // number is reused under a running thread.
    for (const auto &connection : m_connections) {
        connection->worker.join();
        ::close(connection->client);
        ::close(connection->service);
    }
}

bool FaultRelay::waitForFault(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_struck; });
}

bool FaultRelay::hasStruck() const
{
    const std::lock_guard lock(m_mutex);
    return m_struck;
}

QByteArray FaultRelay::clientBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_clientBytes;
}

void FaultRelay::serve(Connection &connection)
{
    std::thread back([this, &connection] { serviceToClient(connection); });
    clientToService(connection);
    back.join();
}

void FaultRelay::clientToService(Connection &connection)
{
    const bool markedInRequests = m_plan.fault == Fault::HoldRequest || m_plan.fault == Fault::AnswerGarbage
        || m_plan.fault == Fault::DelayReply;
    QByteArray sent;
    qint64 forwarded = 0;
    // Where the client's bytes stop reaching the service; -1 while the marker is to come.
    qint64 stopAt = -1;
    bool stopped = false;
    char buffer[64 * 1024];
    ssize_t got = 0;
    while ((got = ::recv(connection.client, buffer, sizeof buffer, 0)) > 0) {
        {
            const std::lock_guard lock(m_mutex);
            m_clientBytes.append(buffer, got);
        }
        if (stopped)
            continue;
        const qint64 before = sent.size();
        sent.append(buffer, got);
        if (markedInRequests && stopAt < 0 && !connection.delayArmed) {
            const qsizetype found = sent.indexOf(m_plan.marker, std::max<qsizetype>(0, before - m_plan.marker.size()));
            if (found >= 0 && m_plan.fault == Fault::HoldRequest)
                stopAt = found + m_plan.marker.size() + m_plan.extra;
            else if (found >= 0 && m_plan.fault == Fault::AnswerGarbage)
                stopAt = found;
            else if (found >= 0)
                connection.delayArmed = true;
        }
        const qint64 upTo = stopAt < 0 ? sent.size() : std::min<qint64>(sent.size(), stopAt);
        sendAll(connection.service, sent.constData() + forwarded, upTo - forwarded);
        forwarded = upTo;
        if (stopAt < 0 || sent.size() < stopAt)
            continue;
        stopped = true;
        // Struck before the client can see the garbage: it may end, and
        // the test ask, before this thread runs again.
        strike();
        if (m_plan.fault == Fault::AnswerGarbage) {
            connection.muted = true;
            ::shutdown(connection.service, SHUT_RDWR);
            sendAll(connection.client, m_plan.garbage.constData(), m_plan.garbage.size());
            ::shutdown(connection.client, SHUT_WR);
        }
    }
    // The client is gone: the service sees its connection end, wherever
    // its current message stands.
    ::shutdown(connection.service, SHUT_WR);
}

void FaultRelay::serviceToClient(Connection &connection)
{
    const QByteArray &marker = m_plan.marker;
    // The marker (the data-packet signature) never overlaps itself, so a
    // mismatch can restart the match at the current byte.
    int matched = 0;
    int toCorrupt = m_plan.fault == Fault::CorruptReply ? -1 : 0;
    bool delayed = false;
    char buffer[64 * 1024];
    ssize_t got = 0;
    while ((got = ::recv(connection.service, buffer, sizeof buffer, 0)) > 0) {
        for (ssize_t i = 0; i < got && toCorrupt != 0; ++i) {
            if (toCorrupt > 0) {
                buffer[i] = '\xFF';
                if (--toCorrupt == 0)
                    strike();
            } else if (buffer[i] == marker[matched]) {
                if (++matched == marker.size())
                    toCorrupt = m_plan.length;
            } else {
                matched = buffer[i] == marker[0] ? 1 : 0;
            }
        }
        if (connection.delayArmed && !delayed) {
            delayed = true;
            strike();
            if (!sleepFor(m_plan.delay))
                break;
        }
        if (connection.muted)
            break;
        sendAll(connection.client, buffer, got);
    }
    if (!connection.muted)
        ::shutdown(connection.client, SHUT_WR);
}

void FaultRelay::strike()
{
    {
        const std::lock_guard lock(m_mutex);
        if (std::exchange(m_struck, true))
            return;
        m_changed.notify_all();
    }
    if (m_plan.onFault)
        m_plan.onFault();
}

bool FaultRelay::sleepFor(std::chrono::milliseconds delay)
{
    std::unique_lock lock(m_mutex);
    return !m_changed.wait_for(lock, delay, [this] { return m_closing; });
}
