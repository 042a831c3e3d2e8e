#include "connection/ServerSession.h"

#include "service/datasnap/DbxJsonReader.h"
#include "service/datasnap/DbxJsonWriter.h"
#include "service/datasnap/DbxProtocolError.h"

#include "connection/ConnectionClosed.h"
#include "methods/ServerMethodTable.h"
#include "program/ServiceContext.h"
#include "program/ServiceLog.h"
#include "stores/PasswordHash.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The texts of the Delphi server.
const QString AuthenticationRejected
    = u"Remote error: Authentication manager rejected user credentials. This may due to invalid combination of DS "
      u"user name and password"_s;

DbxJson object(const QString &key, DbxJson value)
{
    return DbxJson(DbxJson::Object{{key, std::move(value)}});
}

// The parameter count stands ahead of the entries, so a method with two parameters gives an array
// of three.
DbxJson prepareReply(std::int64_t handle, const ServerMethod &method)
{
    // [DataType, SubType, Direction, Precision, Scale, "Name", ChildPosition, Size, Flags]
    DbxJson::Array parameters{DbxJson(static_cast<int>(method.parameters.size()))};
    for (const ServerMethod::Parameter &p : method.parameters) {
        parameters.emplace_back(
            DbxJson::Array{static_cast<int>(p.type), 0, static_cast<int>(p.direction), 0, 0, p.name, 0, 0, 0});
    }
    return object(u"result"_s,
                  DbxJson::Array{object(u"handle"_s, DbxJson::Array{DbxJson(handle)}),
                                 object(u"fields"_s, DbxJson::Array{0, false}),
                                 object(u"parameters"_s, std::move(parameters))});
}

// A missing or non-string credential is compared as empty bytes, and the closing test then refuses
// it whatever text is expected. The comparison stands first so that it runs in either case.
bool sameSecret(const DbxJson *sent, const QString &expected)
{
    const bool present = sent && sent->isString();
    return PasswordHash::constantTimeEquals(present ? sent->toString().toUtf8() : QByteArray(), expected.toUtf8())
        && present;
}

} // namespace

ServerSession::ServerSession(ServiceContext &context, qintptr descriptor, ConnectionStanding &standing)
    : m_context(context)
    , m_standing(standing)
    , m_socket(descriptor)
{
    m_state.peer = m_socket.peerAddress();
}

void ServerSession::run()
{
    try {
        m_socket.setDeadline(QDeadlineTimer(m_context.config.signInDeadline), u"the client did not sign in in time"_s);
        m_socket.startMessage(MaxMessageBeforeSignIn);
        handshake();
        while (true) {
            noteSignIn();
            m_standing.idle = true;
            const DbxJson message = DbxJsonReader(m_socket).readMessage();
            m_standing.idle = false;
            advance(ConnectionStanding::Progress::Spoken);
            if (!serve(message))
                break;
        }
    } catch (const ConnectionClosed &) {
        // The client went away, or the service stops: nothing to answer.
    } catch (const Exception &error) {
        ServiceLog::line(m_socket.peer() + u": "_s + error.message() + u"; connection closed"_s);
    } catch (const std::exception &error) {
        ServiceLog::line(m_socket.peer() + u": "_s + QString::fromLocal8Bit(error.what()) + u"; connection closed"_s);
    }
    m_socket.close();
}

// Five query bytes; without transport filters the answer is 06 00 00 00 00.
// A client older than the filter channel starts right with its JSON.
void ServerSession::handshake()
{
    if (m_socket.peek() != DbxWire::FilterQuery)
        return;
    if (m_socket.take(DbxWire::FilterHeaderLength) != QByteArray(DbxWire::FilterHeaderLength, DbxWire::FilterQuery))
        throw DbxProtocolError(u"Malformed filter query"_s);
    advance(ConnectionStanding::Progress::Spoken);
    send(DbxWire::NoFilter + QByteArray(DbxWire::FilterHeaderLength - 1, '\0'));
}

// What a peer may send before it has signed in costs the service little:
// small messages, a short while. A shop once signed in keeps the
// connection's full limits, even after a later failed attempt.
void ServerSession::noteSignIn()
{
    // established is set once and not cleared, so the deadline is lifted a single time. The
    // account below is passed on at each call and can become empty again.
    if (!m_state.signedInAccount.isEmpty() && !m_standing.established) {
        m_standing.established = true;
        m_socket.setDeadline(QDeadlineTimer(QDeadlineTimer::Forever), {});
    }
    m_standing.setAccount(m_state.signedInAccount);
    m_socket.startMessage(m_standing.established ? std::numeric_limits<std::int64_t>::max() : MaxMessageBeforeSignIn);
}

// Opened at the first method, not with the connection: a peer that never
// gets that far costs no database, and a shop's first bytes are read at
// once, so that it is seen to have spoken before a flood puts it out.
ServiceDatabase &ServerSession::database()
{
    if (!m_database)
        m_database.emplace(m_context.config.databasePath());
    return *m_database;
}

// Told before the peer sees the answer, so that once it has, the
// accepting thread knows how far it has come.
void ServerSession::advance(ConnectionStanding::Progress progress)
{
    if (m_standing.progress < progress)
        m_standing.progress = progress;
}

bool ServerSession::serve(const DbxJson &message)
{
    // This check also guarantees that the member read next exists, so its pointer needs no null
    // test.
    if (message.firstKey() != u"method"_s)
        throw DbxProtocolError(u"A request must begin with \"method\""_s);
    const QString method = message.member(u"method"_s)->toString();
    const DbxJson *params = message.member(u"params"_s);
    const DbxJson::Array arguments = params ? params->toArray() : DbxJson::Array();
    if (method == u"connect"_s)
        return connect(arguments);
    // Before a successful connect, any other request, even disconnect, gets this error and ends
    // the session.
    if (!m_connected) {
        sendError(u"TDBXError"_s, NoError, u"Remote error: The connection is not open"_s);
        return false;
    }
    if (method == u"disconnect"_s)
        return false;
    // command_close and reader_close get no reply. An unknown request is answered with an error,
    // and the connection stays open.
    if (method == u"prepare"_s)
        prepare(arguments);
    else if (method == u"execute"_s)
        execute(arguments);
    else if (method == u"more_blob"_s)
        moreBlob(arguments);
    else if (method == u"command_close"_s)
        closeCommand(arguments);
    else if (method != u"reader_close"_s)
        sendError(u"TDBXError"_s, ServiceError, u"Remote error: Unsupported request "_s + method);
    return true;
}

// The service checks the connection credentials (User_Name, Password) as
// the vendor's server does in its connect handler; a refusal ends the
// connection.
bool ServerSession::connect(const DbxJson::Array &params)
{
    if (params.empty() || !params.front().isObject())
        throw DbxProtocolError(u"connect without connection properties"_s);
    const DbxJson &properties = params.front();
    const bool user = sameSecret(properties.member(u"User_Name"_s), m_context.config.dataSnapUser);
    const bool password = sameSecret(properties.member(u"Password"_s), m_context.config.dataSnapPassword);
    m_connected = user && password;
    if (!m_connected) {
        send(DbxJsonWriter::error(u"TDBXError"_s, NoError, AuthenticationRejected));
        return false;
    }
    advance(ConnectionStanding::Progress::Connected);
    // Connection handle 0: the TCP transport never assigns another.
    send(DbxJsonWriter::write(object(
        u"result"_s, DbxJson::Array{0, DbxJson(QString::fromLatin1(DbxWire::ProductName)), DbxWire::ProtocolVersion})));
    return true;
}

void ServerSession::prepare(const DbxJson::Array &params)
{
    // Too few entries break the protocol and end the connection, while an unknown command type or
    // method is only answered with an error. The flag in params[1] is not read.
    if (params.size() < 4)
        throw DbxProtocolError(u"prepare needs a handle, a flag, a command type and a text"_s);
    const QString commandType = params[2].toString();
    const QString text = params[3].toString();
    if (commandType != QLatin1StringView(DbxWire::ServerMethodCommandType)) {
        sendError(u"TDBXError"_s, ServiceError, u"Remote error: Unsupported command type "_s + commandType);
        return;
    }
    const ServerMethod *method = ServerMethodTable::find(text);
    if (!method) {
        sendError(u"TDBXError"_s, MethodNotFound,
                  u"Remote error: "_s + text + u" method not found in the server method list"_s);
        return;
    }
    const std::int64_t handle = allocateHandle(params[0].toInt(), method);
    if (handle < 0) {
        sendError(u"TDBXError"_s, ServiceError, u"Remote error: Too many open commands"_s);
        return;
    }
    send(DbxJsonWriter::write(prepareReply(handle, *method)));
}

// The lowest free slot, from 0; a client re-preparing its own command keeps its handle.
std::int64_t ServerSession::allocateHandle(std::int64_t requested, const ServerMethod *method)
{
    // With slots 0 to 2 in use, a request for 1 replaces the method in slot 1 and returns 1. A
    // request for -1 or 7 matches no open command and, as no slot is free, appends slot 3.
    if (requested >= 0 && requested < static_cast<std::int64_t>(m_commands.size())
        && m_commands[static_cast<std::size_t>(requested)]) {
        m_commands[static_cast<std::size_t>(requested)] = method;
        return requested;
    }
    for (std::size_t slot = 0; slot < m_commands.size(); ++slot) {
        if (!m_commands[slot]) {
            m_commands[slot] = method;
            return static_cast<std::int64_t>(slot);
        }
    }
    // Reached only when no slot is free. The -1 is no valid handle, and callers turn it into an
    // error reply.
    if (m_commands.size() >= MaxCommands)
        return -1;
    m_commands.push_back(method);
    return static_cast<std::int64_t>(m_commands.size() - 1);
}

void ServerSession::closeCommand(const DbxJson::Array &params)
{
    if (params.empty())
        throw DbxProtocolError(u"command_close without a handle"_s);
    const std::int64_t handle = params.front().toInt();
    if (command(handle))
        m_commands[static_cast<std::size_t>(handle)] = nullptr;
    // Only free slots at the end are dropped, since removing one in the middle would shift the
    // handles behind it. With 0 and 2 in use, closing 2 leaves just slot 0.
    while (!m_commands.empty() && !m_commands.back())
        m_commands.pop_back();
    // What the client did not pull goes with the command, or a later command given the same handle
    // could be answered with old data.
    std::erase_if(m_pending, [handle](const auto &entry) { return entry.first.first == handle; });
}

// Gives null both for a handle out of range and for a free slot, so callers need a single test.
const ServerMethod *ServerSession::command(std::int64_t handle) const
{
    if (handle < 0 || handle >= static_cast<std::int64_t>(m_commands.size()))
        return nullptr;
    return m_commands[static_cast<std::size_t>(handle)];
}

void ServerSession::send(const QByteArray &bytes)
{
    m_socket.write(bytes);
}

// Deliberately one closing brace short, as the Delphi server writes it.
void ServerSession::sendError(const QString &name, int code, const QString &message)
{
    send(DbxJsonWriter::error(name, code, message));
}
