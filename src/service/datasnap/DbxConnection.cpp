/*
 * Turns calls such as prepare() and execute() into JSON messages on one socket and reads the
 * replies in turn. The constructor connects, shakes hands and logs in, and login() keeps the
 * handle that close() later needs for its disconnect message. login(), prepare() and fetchRest()
 * go through request(), which accepts one result or one error. execute() runs its own loop
 * instead, because the server may ask for upload data before it answers. Messages carry no number
 * to match a reply to its request, so a reply has to be read before the next request is sent.
 */
#include "service/datasnap/DbxConnection.h"

#include "service/datasnap/DbxJsonReader.h"
#include "service/datasnap/DbxJsonWriter.h"
#include "service/datasnap/DbxProtocolError.h"
#include "service/datasnap/StreamSource.h"

using namespace Qt::StringLiterals;

namespace {

// Puts method ahead of params, an order the writer keeps: command_close with handle 7 goes out as
// {"method":"command_close","params":[7]}.
DbxJson message(const char *method, DbxJson::Array params)
{
    return DbxJson(DbxJson::Object{{u"method"_s, DbxJson(method)}, {u"params"_s, DbxJson(std::move(params))}});
}

// A result is an array of objects, so the name is looked up across its items. Items that are not
// objects are passed over, because member() gives nullptr for them. The pointer reaches into
// result, which must outlive it.
const DbxJson *resultMember(const DbxJson &result, const QString &name)
{
    for (const DbxJson &item : result.toArray()) {
        if (const DbxJson *found = item.member(name))
            return found;
    }
    return nullptr;
}

DbxConnection::Parameter parameterFrom(const DbxJson &descriptor)
{
    // [DataType, SubType, Direction, Precision, Scale, "Name", ChildPosition, Size, Flags]
    const DbxJson::Array &fields = descriptor.toArray();
    // The name at index 5 is the last entry read, so six are enough and later ones are ignored.
    if (fields.size() < 6)
        throw DbxProtocolError(u"Malformed parameter description"_s);
    return {static_cast<DbxDataType>(fields[0].toInt()), static_cast<DbxDirection>(fields[2].toInt()),
            fields[5].toString()};
}

} // namespace

DbxConnection::DbxConnection(const Settings &settings)
    : m_socket(settings.limits)
{
    m_socket.connectTo(settings.host, settings.port);
    // The destructor does not run for an object whose constructor threw, so a failed handshake or
    // login has to close the socket here.
    try {
        handshake();
        login(settings);
    } catch (...) {
        m_socket.close();
        throw;
    }
}

DbxConnection::~DbxConnection()
{
    close();
}

bool DbxConnection::isOpen() const
{
    return m_socket.isOpen();
}

void DbxConnection::close()
{
    // Makes a repeated close() do nothing, such as the destructor's after an explicit call.
    if (!m_socket.isOpen())
        return;
    try {
        // The handle is still -1 when the connect reply held no values; then only the socket is
        // closed.
        if (m_connectionHandle >= 0)
            send(DbxJsonWriter::write(message("disconnect", {DbxJson(m_connectionHandle)})));
    } catch (const Exception &) {
        // The peer is gone already; closing is all that is left to do.
    }
    m_socket.close();
}

// Five query bytes; a server without transport filters answers 06 00 00 00 00.
void DbxConnection::handshake()
{
    send(QByteArray(DbxWire::FilterHeaderLength, DbxWire::FilterQuery));
    // The answer is raw bytes, not JSON, so it is taken from the socket directly and not through a
    // DbxJsonReader.
    const QByteArray reply = m_socket.take(DbxWire::FilterHeaderLength);
    if (reply == DbxWire::NoFilter + QByteArray(DbxWire::FilterHeaderLength - 1, '\0'))
        return;
    if (reply[0] == DbxWire::FilteredFrame || reply[0] == DbxWire::PublicKeyFrame)
        throw DbxProtocolError(u"The server asks for transport filters (compression or encryption), "
                               u"which this client does not use. Remove the filters from the server's transport."_s);
    throw DbxProtocolError(u"The server did not answer the DataSnap filter handshake"_s);
}

void DbxConnection::login(const Settings &settings)
{
    DbxJson::Object properties;
    for (const auto &[name, value] : settings.properties)
        properties.emplace_back(name, DbxJson(value));
    const DbxJson result = request(DbxJsonWriter::write(message("connect", {DbxJson(std::move(properties))})));
    const DbxJson::Array &values = result.toArray();
    m_connectionHandle = values.empty() ? -1 : values.front().toInt();
}

DbxConnection::Prepared DbxConnection::prepare(const QString &commandText)
{
    const DbxJson result = request(DbxJsonWriter::write(message(
        "prepare", {DbxJson(-1), DbxJson(false), DbxJson(DbxWire::ServerMethodCommandType), DbxJson(commandText)})));
    // The handle member is itself an array, whose first element is the number that execute(),
    // fetchRest() and closeCommand() take.
    const DbxJson *handle = resultMember(result, u"handle"_s);
    if (!handle || handle->toArray().empty())
        throw DbxProtocolError(u"Prepare reply without a command handle"_s);
    Prepared prepared;
    prepared.handle = handle->toArray().front().toInt();
    // Parameters may be missing, which leaves the list empty; a missing handle is an error.
    if (const DbxJson *parameters = resultMember(result, u"parameters"_s)) {
        const DbxJson::Array &list = parameters->toArray();
        // [count, descriptor, descriptor, …]
        for (std::size_t i = 1; i < list.size(); ++i)
            prepared.parameters.push_back(parameterFrom(list[i]));
    }
    return prepared;
}

QByteArray DbxConnection::execute(std::int64_t handle, const QByteArray &row, StreamSource *upload)
{
    // With handle 3 and a row of 12 bytes this becomes
    // {"method":"execute","params":[{"handle":[3]},{"data":[12,<12 bytes>]}]}.
    const DbxJson request = message("execute",
                                    {DbxJson(DbxJson::Object{{u"handle"_s, DbxJson(DbxJson::Array{DbxJson(handle)})}}),
                                     DbxJson(DbxJson::Object{{u"data"_s, DbxJson(DbxJson::Data{row.size(), row})}})});
    send(DbxJsonWriter::write(request));
    // Reads until a result or an error arrives. A metadata message is skipped and a more_blob is
    // answered with one chunk, so an upload in three chunks takes three turns before the result.
    // Any other first key throws, as does the empty one of a {} message.
    while (true) {
        const DbxJson reply = DbxJsonReader(m_socket).readMessage();
        const QString kind = reply.firstKey();
        if (kind == u"more_blob"_s) {
            answerMoreBlob(upload);
        } else if (kind == u"result"_s) {
            const DbxJson *data = resultMember(*reply.member(kind), u"data"_s);
            // A result without data gives an empty row, not an error.
            return data ? data->toData().bytes : QByteArray();
        } else if (kind == u"error"_s) {
            throwServerError(*reply.member(kind));
        } else if (kind != u"metadata"_s) {
            throw DbxProtocolError(u"Unexpected message \""_s + kind + u"\" during execute"_s);
        }
    }
}

void DbxConnection::answerMoreBlob(StreamSource *upload)
{
    // Also once the last chunk has gone: a server that keeps asking would
    // hold the upload for ever, one empty chunk after another.
    if (!upload || upload->remaining() == 0)
        throw DbxProtocolError(u"The server asked for more of a parameter that was sent whole"_s);
    const QByteArray chunk = upload->read(UploadChunkSize);
    // Asked after the read, so that the chunk which empties the source is the one marked as last.
    const bool last = upload->remaining() == 0;
    // The chunk's bytes go out as they are, not copied into one message.
    send(DbxJsonWriter::chunkHead(chunk.size(), last));
    // These writes continue the message that send() began, so they bypass it and do not start
    // another request.
    m_socket.write(chunk);
    m_socket.write(DbxJsonWriter::ChunkTail);
}

QByteArray DbxConnection::fetchRest(std::int64_t handle, int ordinal, QByteArray stream)
{
    const std::int64_t limit = m_socket.limits().maxReplyBytes;
    // The blob handle counts up over the whole connection, so no number is used twice, whichever
    // command asks. A positive count comes with that many bytes, so the stream grows on each turn
    // and the loop ends at the last chunk or at the limit.
    while (true) {
        // [command handle, blob handle, row, ordinal, out parameter, row handle 0]
        const DbxJson result = request(DbxJsonWriter::write(message(
            "more_blob",
            {DbxJson(handle), DbxJson(++m_blobRequests), DbxJson(0), DbxJson(ordinal), DbxJson(true), DbxJson(0)})));
        const DbxJson *data = resultMember(result, u"data"_s);
        if (!data)
            throw DbxProtocolError(u"more_blob reply without data"_s);
        // The first segment counts towards the limit too. With a limit of 100, 60 bytes held and
        // 50 arriving make 110, which throws before anything is appended.
        if (stream.size() + data->toData().bytes.size() > limit)
            throw DbxProtocolError::replyTooLarge(limit);
        stream.append(data->toData().bytes);
        if (data->toData().count <= 0)
            return stream;
    }
}

// Reads no reply, so the next message to arrive is taken as the answer to the next request.
void DbxConnection::closeCommand(std::int64_t handle)
{
    send(DbxJsonWriter::write(message("command_close", {DbxJson(handle)})));
}

DbxJson DbxConnection::request(const QByteArray &bytes)
{
    send(bytes);
    return readReply();
}

// Serves exchanges with exactly one reply. It would reject the more_blob and metadata messages
// that execute() has to handle.
DbxJson DbxConnection::readReply()
{
    const DbxJson reply = DbxJsonReader(m_socket).readMessage();
    if (const DbxJson *error = reply.member(u"error"_s))
        throwServerError(*error);
    const DbxJson *result = reply.member(u"result"_s);
    if (!result)
        throw DbxProtocolError(u"Unexpected message \""_s + reply.firstKey() + u"\" where a reply was expected"_s);
    return *result;
}

void DbxConnection::send(const QByteArray &bytes)
{
    m_socket.beginRequest();
    m_socket.write(bytes);
}

// A message member that is missing or not a string is replaced by a fixed text, so the caller
// still gets a server error and not the type error of toString().
void DbxConnection::throwServerError(const DbxJson &error)
{
    const DbxJson *text = error.member(u"message"_s);
    throw Exception(text && text->isString() ? text->toString() : u"Remote error"_s);
}
