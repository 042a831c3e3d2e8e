/*
 * Runs the service as one accept thread over a shared context. start() ends an earlier run, opens
 * the database once as a trial, then listens; the factory it passes makes a session thread for an
 * accepted descriptor. stop(), which the destructor also calls, drops the accept thread, and
 * without one address() is null and port() is 0.
 */
#include "connection/BackupServer.h"

#include "connection/AcceptThread.h"
#include "connection/SessionThread.h"
#include "stores/ServiceDatabase.h"

#include <utility>

BackupServer::BackupServer(ServiceConfig config, std::shared_ptr<const ServiceClock> clock)
    : m_context{std::move(config), std::move(clock), {}, {}, {}}
    , m_tally(*m_context.clock)
{
}

BackupServer::~BackupServer()
{
    stop();
}

void BackupServer::start(const QHostAddress &address, quint16 port)
{
    stop();
    {
        // Fails here, before anyone is told the service listens.
        const ServiceDatabase database(m_context.config.databasePath());
    }
    auto thread = std::make_unique<AcceptThread>(
        address, port,
        AcceptThread::Limits{.waiting = 128,
                             .perAddress = 32,
                             .makeRoom = true,
                             .perAccount = m_context.config.connectionsPerAccount,
                             .establishedPerAddress = m_context.config.signedInPerAddress},
        [this](qintptr descriptor, std::shared_ptr<ConnectionStanding> standing) {
            return std::make_unique<SessionThread>(m_context, descriptor, std::move(standing));
        },
        m_tally);
    // The member is set only after listening succeeds, so a throw here leaves the server stopped,
    // with port() still 0.
    thread->startListening();
    m_acceptThread = std::move(thread);
}

void BackupServer::stop()
{
    m_acceptThread.reset();
}

QHostAddress BackupServer::address() const
{
    return m_acceptThread ? m_acceptThread->boundAddress() : QHostAddress();
}

quint16 BackupServer::port() const
{
    return m_acceptThread ? m_acceptThread->boundPort() : 0;
}
