/*
 * Drives one connection from socket bytes to replies. readMessages() feeds the packet reader and
 * passes complete messages to handle(), which answers prelogin, login and attention here and gives
 * batches and RPCs to the executor; reply() frames the tokens and writes them. m_loggedIn gates
 * the executor, m_stalled silences replies while reading goes on, and m_closing ends the message
 * loop.
 */
#include "tds/TdsSession.h"

#include "tds/TdsConstants.h"
#include "tds/TdsLogin7Reader.h"
#include "tds/TdsPrelogin.h"
#include "tds/TdsServerState.h"
#include "tds/TdsTokenWriter.h"

#include <QTcpSocket>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

constexpr auto HangUpAfter = 15s;

} // namespace

TdsSession::TdsSession(QTcpSocket *socket, TdsServerState &state, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_state(state)
    , m_executor(state)
{
    // The session owns its socket, so deleting the session closes the connection.
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &TdsSession::readMessages);
    // Deferred, because the signal can fire inside close() while readMessages() is still running
    // on this object.
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

void TdsSession::readMessages()
{
    m_in.feed(m_socket->readAll());
    // One read may bring several messages; once closing, those left are dropped unanswered.
    while (!m_closing) {
        const std::optional<TdsMessage> message = m_in.next();
        if (!message)
            break;
        // Checked before handling, so the very message that reaches the stall point already goes
        // unanswered.
        if (!m_stalled && reachesStall(*message))
            stall();
        if (!m_stalled)
            handle(*message);
    }
    // Tested after the loop, so messages completed ahead of the bad header are still handled.
    if (m_in.broken())
        close();
}

// A hung server's connection breaks at last (its own end, a firewall); here
// long after any client time-out under test, and soon enough that a client
// without one fails its test instead of hanging the suite.
void TdsSession::stall()
{
    m_stalled = true;
    // With the session as context, the timer is dropped if the client leaves first.
    QTimer::singleShot(HangUpAfter, this, &TdsSession::close);
}

bool TdsSession::reachesStall(const TdsMessage &message) const
{
    // Statements travel as UCS-2, in a batch and in an RPC's parameters.
    static const QByteArray clientTable = QByteArray("T\0_\0C\0L\0I\0E\0N\0T\0", 16);
    switch (m_state.stall()) {
    case TdsStall::Never:
        return false;
    case TdsStall::AtPrelogin:
        return true;
    case TdsStall::AtOpen:
        return m_loggedIn;
    case TdsStall::AtStatement:
        // A raw byte search: it is case-sensitive and matches anywhere in the payload, a
        // parameter's value included.
        return m_loggedIn && message.payload.contains(clientTable);
    }
    return false;
}

void TdsSession::handle(const TdsMessage &message)
{
    switch (message.type) {
    case tds::PacketPrelogin:
        return reply(TdsPrelogin::reply());
    case tds::PacketLogin7:
        return login(message.payload);
    case tds::PacketSqlBatch:
        // Before login the executor is not called; the empty result makes request() close the
        // connection.
        return request(m_loggedIn ? m_executor.batch(message.payload) : std::nullopt);
    case tds::PacketRpc:
        return request(m_loggedIn ? m_executor.rpc(message.payload) : std::nullopt);
    case tds::PacketAttention: {
        TdsTokenWriter out;
        out.done(tds::TokenDone, tds::DoneAttention, tds::CommandNone, 0);
        return reply(out.data());
    }
    default:
        return close();
    }
}

void TdsSession::login(const QByteArray &payload)
{
    const std::optional<TdsLogin> login = TdsLogin7Reader::read(payload);
    if (!login)
        return close();
    m_state.log().addLogin(*login);
    TdsTokenWriter out;
    switch (m_state.judge(*login)) {
    case TdsServerState::LoginVerdict::BadCredentials:
        return refuseLogin(out, login->user);
    case TdsServerState::LoginVerdict::UnknownDatabase:
        out.error(tds::ErrorCannotOpenDatabase, tds::ClassDatabase,
                  QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                      .arg(login->database));
        return refuseLogin(out, login->user);
    case TdsServerState::LoginVerdict::Accepted:
        break;
    }
    out.environment(tds::EnvDatabase, m_state.database());
    out.collation();
    out.environment(tds::EnvPacketSize, QString::number(tds::PacketSize));
    out.loginAck();
    out.done(tds::TokenDone, tds::DoneFinal, tds::CommandNone, 0);
    reply(out.data());
    // Set only on the accepted path, so until then requests are refused and the AtOpen and
    // AtStatement stalls cannot trigger.
    m_loggedIn = true;
}

// Whatever the reason already written, a server ends with the same login
// failure and hangs up.
void TdsSession::refuseLogin(TdsTokenWriter &out, const QString &user)
{
    out.error(tds::ErrorLoginFailed, tds::ClassLogin, QStringLiteral("Login failed for user '%1'.").arg(user));
    out.done(tds::TokenDone, tds::DoneError, tds::CommandNone, 0);
    reply(out.data());
    close();
}

void TdsSession::request(const std::optional<QByteArray> &tokens)
{
    if (tokens)
        reply(*tokens);
    else
        close();
}

void TdsSession::reply(const QByteArray &tokens)
{
    m_socket->write(m_out.frame(tds::PacketReply, tokens));
}

void TdsSession::close()
{
    m_closing = true;
    // Data still queued is written out before the socket closes, so a login refusal is sent ahead
    // of the hang-up.
    m_socket->disconnectFromHost();
}
