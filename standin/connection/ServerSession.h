#pragma once

#include "service/datasnap/DbxJson.h"

#include "connection/ConnectionStanding.h"
#include "connection/ServerSocket.h"
#include "connection/SessionState.h"
#include "methods/MethodValue.h"
#include "stores/ServiceDatabase.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct DbxField;
struct ServerMethod;
struct ServiceContext;

// The service's side of one DataSnap connection, as a Delphi DataSnap TCP
// server answers: the filter handshake, connect with the connection
// credentials, then prepare / execute / more_blob / command_close until
// disconnect. A method's refusal goes back as an error object and the
// connection stays; input that breaks the protocol closes it.
class ServerSession
{
public:
    // standing learns when the peer has signed in.
    ServerSession(ServiceContext &context, qintptr descriptor, ConnectionStanding &standing);

    // Serves until the connection ends; never throws.
    void run();

    // What a return stream puts in the reply row; the rest the client
    // pulls with more_blob in chunks of ChunkLength (the Delphi server's
    // sizes with its default 32 KB buffers).
    static constexpr int InlineSegment = 30716;
    static constexpr int ChunkLength = 32736;
    // Limits that keep a connection from exhausting the service.
    static constexpr int MaxCommands = 256;
    static constexpr std::int64_t MaxStreamLength = 512LL * 1024 * 1024;
    // Until a shop has signed in (CheckUser), each of a peer's messages
    // may hold this many bytes (the sign-in's hold a few hundred), and it
    // has the configured sign-in deadline in all.
    static constexpr std::int64_t MaxMessageBeforeSignIn = 64 * 1024;

private:
    // TDBXErrorCodes of the Delphi server's answers.
    static constexpr int NoError = 0;
    static constexpr int ServiceError = 5;
    static constexpr int MethodNotFound = 0x69;

    // The rest of a return stream the client has yet to pull.
    struct PendingStream
    {
        QByteArray bytes;
        qsizetype sent = 0;
    };
    using StreamKey = std::pair<std::int64_t, int>; // command handle, ordinal

    void handshake();
    void noteSignIn();
    void advance(ConnectionStanding::Progress progress);
    ServiceDatabase &database();
    bool serve(const DbxJson &message);
    bool connect(const DbxJson::Array &params);
    void prepare(const DbxJson::Array &params);
    std::int64_t allocateHandle(std::int64_t requested, const ServerMethod *method);
    void closeCommand(const DbxJson::Array &params);
    const ServerMethod *command(std::int64_t handle) const;

    // ServerSession_execute.cpp: running a prepared method.
    void execute(const DbxJson::Array &params);
    void executeUnprepared(const DbxJson *fields);
    MethodValues readArguments(const ServerMethod &method, const QByteArray &row);
    MethodValue argument(const ServerMethod &method, std::size_t ordinal, const DbxField &field);
    MethodValue receivePacket(const ServerMethod &method, int ordinal, const QByteArray &firstSegment, bool inParts);
    DbxJson::Data pullChunk(int ordinal);
    QByteArray resultRow(std::int64_t handle, const ServerMethod &method, const MethodValues &values);
    void moreBlob(const DbxJson::Array &params);

    void send(const QByteArray &bytes);
    void sendError(const QString &name, int code, const QString &message);

    ServiceContext &m_context;
    ConnectionStanding &m_standing;
    ServerSocket m_socket;
    std::optional<ServiceDatabase> m_database;
    SessionState m_state;
    bool m_connected = false;
    // Index = command handle; nullptr marks a free slot.
    std::vector<const ServerMethod *> m_commands;
    std::map<StreamKey, PendingStream> m_pending;
    std::int64_t m_blobRequests = 0;
};
