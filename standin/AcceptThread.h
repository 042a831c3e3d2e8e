#pragma once

#include <QHostAddress>
#include <QSemaphore>
#include <QThread>

#include <memory>
#include <vector>

class SessionThread;
struct ServiceContext;

// Listens and accepts on a thread of its own and owns the sessions it
// starts. Needs no event loop from anyone: it waits in short slices and
// stops, with all its sessions, when asked to.
class AcceptThread final : public QThread
{
public:
    AcceptThread(ServiceContext &context, const QHostAddress &address, quint16 port);
    ~AcceptThread() override;

    // Starts the thread and returns once the address is bound; throws
    // Exception with the system's reason when it cannot be.
    void startListening();
    QHostAddress boundAddress() const { return m_boundAddress; }
    quint16 boundPort() const { return m_boundPort; }

    static constexpr int MaxSessions = 64;

protected:
    void run() override;

private:
    void accept(qintptr descriptor);
    void reapFinished();
    void stopSessions();

    ServiceContext &m_context;
    QHostAddress m_address;
    quint16 m_port;
    QSemaphore m_bound;
    QString m_error;
    QHostAddress m_boundAddress;
    quint16 m_boundPort = 0;
    std::vector<std::unique_ptr<SessionThread>> m_sessions;
};
