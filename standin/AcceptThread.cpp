#include "AcceptThread.h"

#include "ConnectionListener.h"
#include "Exception.h"
#include "ServerSocket.h"
#include "ServiceLog.h"
#include "SessionThread.h"

#include <QTcpSocket>

using namespace Qt::StringLiterals;

AcceptThread::AcceptThread(ServiceContext &context, const QHostAddress &address, quint16 port)
    : m_context(context)
    , m_address(address)
    , m_port(port)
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
    stopSessions();
}

void AcceptThread::accept(qintptr descriptor)
{
    if (m_sessions.size() >= MaxSessions) {
        QTcpSocket refused;
        refused.setSocketDescriptor(descriptor);
        refused.abort();
        ServiceLog::line(u"too many connections; one refused"_s);
        return;
    }
    m_sessions.push_back(std::make_unique<SessionThread>(m_context, descriptor));
    m_sessions.back()->start();
}

void AcceptThread::reapFinished()
{
    std::erase_if(m_sessions,
                  [](const std::unique_ptr<SessionThread> &session) { return session->wait(QDeadlineTimer(0)); });
}

void AcceptThread::stopSessions()
{
    for (const auto &session : m_sessions)
        session->requestInterruption();
    for (const auto &session : m_sessions)
        session->wait();
    m_sessions.clear();
}
