#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// Sits between the client and the stand-in service on 127.0.0.1, like
// TcpRelay, and lets one fault strike at a chosen point of a connection:
// in the middle of the archive's bytes, at a reply, or late. The point is
// a marker in one side's bytes, so a test hits the same moment of a job
// on every run, whatever the timing. Every connection (the window's network
// probe included) gets the same plan; markers count per connection.
class FaultRelay
{
public:
    enum class Fault {
        // A faithful relay; clientBytes() shows what went out.
        None,
        // Once the client has sent marker and then `extra` bytes more, none
        // of its bytes reach the service any more. They are read and
        // dropped, so the client ends up waiting for a reply, as with a
        // service that stalled while receiving.
        HoldRequest,
        // The `length` bytes following the first marker in the service's
        // bytes arrive as 0xFF: a reply damaged on its way.
        CorruptReply,
        // From the marker in the client's bytes on, the service is cut off;
        // the client gets `garbage` instead of the reply, then the end of
        // the connection.
        AnswerGarbage,
        // The service's next bytes after the marker in the client's bytes
        // are held back for `delay`.
        DelayReply,
    };

    struct Plan
    {
        Fault fault = Fault::None;
        QByteArray marker;
        qint64 extra = 0;
        int length = 4;
        QByteArray garbage;
        std::chrono::milliseconds delay{0};
        // Called on the relay's thread the moment the fault strikes.
        std::function<void()> onFault;

        static Plan none() { return {}; }
        static Plan holdRequest(QByteArray marker, qint64 extra = 0)
        {
            Plan plan;
            plan.fault = Fault::HoldRequest;
            plan.marker = std::move(marker);
            plan.extra = extra;
            return plan;
        }
        static Plan corruptReply(QByteArray marker, int length)
        {
            Plan plan;
            plan.fault = Fault::CorruptReply;
            plan.marker = std::move(marker);
            plan.length = length;
            return plan;
        }
        static Plan answerGarbage(QByteArray marker, QByteArray garbage)
        {
            Plan plan;
            plan.fault = Fault::AnswerGarbage;
            plan.marker = std::move(marker);
            plan.garbage = std::move(garbage);
            return plan;
        }
        static Plan delayReply(QByteArray marker, std::chrono::milliseconds delay)
        {
            Plan plan;
            plan.fault = Fault::DelayReply;
            plan.marker = std::move(marker);
            plan.delay = delay;
            return plan;
        }
    };

    FaultRelay(quint16 servicePort, Plan plan);
    ~FaultRelay();
    FaultRelay(const FaultRelay &) = delete;
    FaultRelay &operator=(const FaultRelay &) = delete;

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }
    // Waits until the fault has struck on some connection.
    bool waitForFault(std::chrono::milliseconds timeout);
    bool hasStruck() const;
    // Everything the clients sent so far, all connections in turn.
    QByteArray clientBytes() const;

private:
    struct Connection;

    void serve(Connection &connection);
    void clientToService(Connection &connection);
    void serviceToClient(Connection &connection);
    void strike();
    // Waits up to `delay`; false when the relay is closing meanwhile.
    bool sleepFor(std::chrono::milliseconds delay);

    Plan m_plan;
    int m_listener = -1;
    quint16 m_servicePort;
    quint16 m_port = 0;
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_struck = false;
    bool m_closing = false;
    QByteArray m_clientBytes;
    std::list<std::unique_ptr<Connection>> m_connections;
};
