#pragma once

#include <QHostAddress>
#include <QSemaphore>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

// Listens and accepts on a thread of its own and owns the connection
// threads it starts. Needs no event loop from anyone: it waits in short
// slices and stops, with all its connections, when asked to. What a
// connection speaks is the business of the thread startConnection makes,
// so the DataSnap and the HTTP listener share this one.
class AcceptThread final : public QThread
{
public:
    // Makes the (not yet started) thread that serves an accepted connection;
    // the thread must end soon once its interruption is requested.
    using ConnectionStarter = std::function<std::unique_ptr<QThread>(qintptr descriptor)>;

    AcceptThread(const QHostAddress &address, quint16 port, ConnectionStarter startConnection);
    ~AcceptThread() override;

    // Starts the thread and returns once the address is bound; throws
    // Exception with the system's reason when it cannot be.
    void startListening();
    QHostAddress boundAddress() const { return m_boundAddress; }
    quint16 boundPort() const { return m_boundPort; }

    static constexpr int MaxConnections = 64;

protected:
    void run() override;

private:
    void accept(qintptr descriptor);
    void reapFinished();
    void stopConnections();

    QHostAddress m_address;
    quint16 m_port;
    ConnectionStarter m_startConnection;
    QSemaphore m_bound;
    QString m_error;
    QHostAddress m_boundAddress;
    quint16 m_boundPort = 0;
    std::vector<std::unique_ptr<QThread>> m_connections;
};
