/*
 * Runs a listener on its own thread and starts one thread for each accepted connection, up to a
 * fixed number. The starting thread waits on a semaphore until the bind has succeeded or failed;
 * after that the loop accepts, reaps finished threads and checks for interruption once per wait
 * slice.
 */
#include "AcceptThread.h"

#include "ConnectionListener.h"
#include "Exception.h"
#include "ServerSocket.h"
#include "ServiceLog.h"

#include <QTcpSocket>

#include <utility>

using namespace Qt::StringLiterals;

AcceptThread::AcceptThread(const QHostAddress &address, quint16 port, ConnectionStarter startConnection)
    : m_address(address)
    , m_port(port)
    , m_startConnection(std::move(startConnection))
{
}

AcceptThread::~AcceptThread()
{
    requestInterruption();
    wait();
}

void AcceptThread::startListening()
{
    start();
    // Released on both outcomes of the bind, after the result fields are written, so they can be
    // read from here on.
    m_bound.acquire();
    if (!m_error.isEmpty()) {
        wait();
        throw Exception(u"Cannot listen on "_s + m_address.toString() + u':' + QString::number(m_port) + u": "_s
                        + m_error);
    }
}

void AcceptThread::run()
{
    ConnectionListener listener;
    if (!listener.listen(m_address, m_port)) {
        m_error = listener.errorString();
        m_bound.release();
        return;
    }
    m_boundAddress = listener.serverAddress();
    m_boundPort = listener.serverPort();
    m_bound.release();
    while (!isInterruptionRequested()) {
        listener.waitForNewConnection(static_cast<int>(ServerSocket::WaitSlice.count()));
        for (const qintptr descriptor : listener.takeAccepted())
            accept(descriptor);
        reapFinished();
    }
    listener.close();
    stopConnections();
}

void AcceptThread::accept(qintptr descriptor)
{
    if (m_connections.size() >= MaxConnections) {
        // The socket object takes over the descriptor so that abort() closes it.
        QTcpSocket refused;
        refused.setSocketDescriptor(descriptor);
        refused.abort();
        ServiceLog::line(u"too many connections; one refused"_s);
        return;
    }
    m_connections.push_back(m_startConnection(descriptor));
    m_connections.back()->start();
}

void AcceptThread::reapFinished()
{
    // A zero deadline only asks whether the thread has ended, so running ones stay.
    std::erase_if(m_connections,
                  [](const std::unique_ptr<QThread> &connection) { return connection->wait(QDeadlineTimer(0)); });
}

void AcceptThread::stopConnections()
{
    // All are asked before the first wait, so they wind down together.
    for (const auto &connection : m_connections)
        connection->requestInterruption();
    for (const auto &connection : m_connections)
        connection->wait();
    m_connections.clear();
}
