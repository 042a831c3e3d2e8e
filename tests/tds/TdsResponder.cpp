/*
 * Owns the shared state and the thread on which the listener and its sessions live. The
 * constructor returns only once the port is known; the accessors then work on the shared state
 * directly, from the caller's thread.
 */
#include "tds/TdsResponder.h"

#include "tds/TdsListener.h"
#include "tds/TdsServerState.h"

#include <stdexcept>

TdsResponder::TdsResponder(QString user, QString password, QString database)
    : m_state(std::make_unique<TdsServerState>(std::move(user), std::move(password), std::move(database)))
    , m_listener(new TdsListener(*m_state))
{
    m_thread.setObjectName(QStringLiteral("TdsResponder"));
    m_listener->moveToThread(&m_thread);
    // Sessions are children of the listener, so this closes every connection
    // on the thread that owns it.
    QObject::connect(&m_thread, &QThread::finished, m_listener, &QObject::deleteLater);
    m_thread.start();
    // The server must start listening on the listener's own thread, and blocking here makes m_port
    // valid before it is tested. The thread has to be started first, or the call would never
    // return.
    QMetaObject::invokeMethod(
        m_listener, [this] { return m_listener->listen(); }, Qt::BlockingQueuedConnection, &m_port);
    // The destructor does not run when a constructor throws, so the thread is stopped here.
    if (m_port == 0) {
        m_thread.quit();
        m_thread.wait();
        throw std::runtime_error("the TDS responder cannot listen on 127.0.0.1");
    }
}

TdsResponder::~TdsResponder()
{
    // Waiting lets the listener's deferred deletion finish before m_state, which the sessions
    // refer to, is destroyed.
    m_thread.quit();
    m_thread.wait();
}

void TdsResponder::addClient(const ClientRow &row)
{
    m_state->table().add(row);
}

std::vector<TdsResponder::ClientRow> TdsResponder::clients() const
{
    return m_state->table().rows();
}

void TdsResponder::failNextStatement(const QString &message)
{
    m_state->failNextStatement(message);
}

void TdsResponder::setStall(TdsStall stall)
{
    m_state->setStall(stall);
}

std::vector<TdsResponder::Login> TdsResponder::logins() const
{
    return m_state->log().logins();
}

QStringList TdsResponder::procedures() const
{
    return m_state->log().procedures();
}

QStringList TdsResponder::statements() const
{
    return m_state->log().statements();
}

std::vector<QStringList> TdsResponder::parameters() const
{
    return m_state->log().parameters();
}
