/*
 * Carries out a client's execute: it finds the command by handle, decodes the row into one value
 * per parameter, runs the method and sends the outputs back as a row. Large packets travel in
 * chunks both ways. Incoming ones are pulled while the arguments are still being read, so the
 * upload is over before the method's run() begins; outgoing ones leave their rest in m_pending
 * until the client asks for it. A refusal is answered with an error object, while a protocol fault
 * leaves through an exception that ends the session.
 */
#include "connection/ServerSession.h"

#include "service/datasnap/DbxJsonReader.h"
#include "service/datasnap/DbxJsonWriter.h"
#include "service/datasnap/DbxProtocolError.h"
#include "service/datasnap/DbxRow.h"
#include "service/datasnap/DbxVariant.h"

#include "connection/ConnectionClosed.h"
#include "connection/DatabaseMetaData.h"
#include "connection/IncomingPacket.h"
#include "methods/ServerMethod.h"
#include "program/ServiceContext.h"
#include "program/ServiceLog.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A method's refusal of a stream before it is pulled: answered like any
// other refusal, and the connection stays, since the client waits for the
// next request and has nothing more in flight.
class StreamRefused final : public Exception
{
public:
    using Exception::Exception;
};

// The first item that has the member wins. The pointer leads into items, so it is good only as
// long as that array lives.
const DbxJson *memberOf(const DbxJson::Array &items, const QString &name)
{
    for (const DbxJson &item : items) {
        if (const DbxJson *found = item.member(name))
            return found;
    }
    return nullptr;
}

// InOut counts here and in takesValue(), so such a parameter is both read from the client's row
// and written to the reply.
bool sendsValue(DbxDirection direction)
{
    return direction == DbxDirection::Out || direction == DbxDirection::InOut || direction == DbxDirection::Return;
}

bool takesValue(DbxDirection direction)
{
    return direction == DbxDirection::In || direction == DbxDirection::InOut;
}

MethodValue scalarArgument(DbxDataType type, const DbxField &field)
{
    switch (type) {
    case DbxDataType::Boolean:
        return DbxValue::toBoolean(field);
    case DbxDataType::Int16:
    case DbxDataType::Int32:
    case DbxDataType::Int64:
        return DbxValue::toInteger(field);
    case DbxDataType::DateTime:
    case DbxDataType::TimeStamp:
        return DbxValue::toDateTime(field);
    default:
        // Every type not named above is read as a string. A positive field here means more parts
        // would follow, which only variants may have.
        if (field.positive)
            throw DbxProtocolError(u"A string parameter longer than a row"_s);
        return DbxValue::decodeString(field.payload);
    }
}

// The kind of value held decides how it is written, not the declared type, which serves only the
// error text. Byte arrays never come here, as resultRow() writes them as streams.
void writeScalar(DbxRowWriter &row, DbxDataType type, const MethodValue &value)
{
    if (std::holds_alternative<std::monostate>(value))
        row.addNull();
    else if (const bool *flag = std::get_if<bool>(&value))
        row.addBoolean(*flag);
    else if (const std::int64_t *number = std::get_if<std::int64_t>(&value))
        row.addInteger(*number);
    else if (const QDateTime *time = std::get_if<QDateTime>(&value))
        row.addDateTime(*time);
    else if (const QString *text = std::get_if<QString>(&value))
        row.addString(*text);
    else
        throw DbxProtocolError(u"A value of type "_s + QString::number(static_cast<int>(type)) + u" cannot be sent"_s);
}

} // namespace

void ServerSession::execute(const DbxJson::Array &params)
{
    m_pending.clear(); // a new execute ends what the client did not pull
    const DbxJson *handleMember = memberOf(params, u"handle"_s);
    if (!handleMember) {
        executeUnprepared(memberOf(params, u"fields"_s));
        return;
    }
    const DbxJson::Array &handleArray = handleMember->toArray();
    // An empty handle array becomes -1, which command() rejects, so the client gets an error reply
    // and keeps its connection.
    const std::int64_t handle = handleArray.empty() ? -1 : handleArray.front().toInt();
    const ServerMethod *method = command(handle);
    if (!method) {
        sendError(u"TDBXError"_s, ServiceError, u"Remote error: Invalid command handle "_s + QString::number(handle));
        return;
    }
    const DbxJson *data = memberOf(params, u"data"_s);
    MethodValues values;
    try {
        // This may exchange further messages with the client, since a method's receivePacket runs
        // in here. Only StreamRefused is caught below; a malformed row goes on to run() and closes
        // the connection.
        values = readArguments(*method, data ? data->toData().bytes : QByteArray());
    } catch (const StreamRefused &refusal) {
        sendError(u"Exception"_s, ServiceError, u"Remote error: "_s + refusal.message());
        return;
    }
    // A sign-in being checked is the last thing put out to make room; one
    // refused is the first, as if the peer had said nothing.
    const bool signIn = method->name.compare(u"TClientRule.CheckUser"_s, Qt::CaseInsensitive) == 0;
    // Set before the method runs, because the accepting thread may choose whom to put out while
    // the check is under way.
    if (signIn)
        advance(ConnectionStanding::Progress::SigningIn);
    try {
        method->run(MethodScope{m_context, database(), m_state}, values);
    } catch (const DbxProtocolError &) {
        // Passed on to run(), which logs it and closes the connection; the handler below would
        // answer it and carry on.
        throw;
    } catch (const Exception &refusal) {
        // Assigned directly, since advance() can only raise the progress.
        if (signIn)
            m_standing.progress = ConnectionStanding::Progress::Nothing;
        sendError(u"Exception"_s, ServiceError, u"Remote error: "_s + refusal.message());
        return;
    }
    // CheckUser can also return normally without signing anyone in. That counts as refused here
    // too, though the client still gets the method's ordinary result.
    if (signIn && m_state.signedInAccount.isEmpty())
        m_standing.progress = ConnectionStanding::Progress::Nothing;
    DbxJson::Array result{DbxJson(DbxJson::Object{{u"rows"_s, DbxJson(DbxJson::Array{0})}})};
    const QByteArray row = resultRow(handle, *method, values);
    if (!row.isEmpty())
        result.emplace_back(DbxJson::Object{{u"data"_s, DbxJson(DbxJson::Data{row.size(), row})}});
    send(DbxJsonWriter::write(DbxJson(DbxJson::Object{{u"result"_s, DbxJson(std::move(result))}})));
}

// [handle, false, command type, text]: only the metadata request a Delphi
// DataSnap client makes when it opens the connection.
void ServerSession::executeUnprepared(const DbxJson *fields)
{
    const DbxJson::Array command = fields ? fields->toArray() : DbxJson::Array();
    if (command.size() < 4 || command[2].toString() != QLatin1StringView(DatabaseMetaData::CommandType)
        || command[3].toString() != QLatin1StringView(DatabaseMetaData::CommandText)) {
        sendError(u"TDBXError"_s, ServiceError, u"Remote error: Only prepared server methods can be executed"_s);
        return;
    }
    // The request takes a slot like a prepared command, so it counts towards MaxCommands. With
    // slots 0 and 1 in use, a requested handle of -1 gets slot 2.
    const std::int64_t handle = allocateHandle(command[0].toInt(), &DatabaseMetaData::command());
    if (handle < 0) {
        sendError(u"TDBXError"_s, ServiceError, u"Remote error: Too many open commands"_s);
        return;
    }
    send(DatabaseMetaData::reply(handle));
}

// The client sends every parameter: in-parameters with values, the others null.
MethodValues ServerSession::readArguments(const ServerMethod &method, const QByteArray &row)
{
    DbxRowReader reader(row);
    MethodValues values(method.parameters.size());
    for (std::size_t ordinal = 0; ordinal < method.parameters.size(); ++ordinal) {
        if (reader.atEnd())
            throw DbxProtocolError(u"The row has fewer fields than "_s + method.name + u" has parameters"_s);
        // Out-parameters are read as well, though their content is ignored, to keep the fields in
        // step with the ordinals. A null in-parameter leaves its value at the default.
        const DbxField field = reader.next();
        if (takesValue(method.parameters[ordinal].direction) && field.kind != DbxField::Kind::Null)
            values[ordinal] = argument(method, ordinal, field);
    }
    if (!reader.atEnd())
        throw DbxProtocolError(u"The row has more fields than "_s + method.name + u" has parameters"_s);
    return values;
}

MethodValue ServerSession::argument(const ServerMethod &method, std::size_t ordinal, const DbxField &field)
{
    const DbxDataType type = method.parameters[ordinal].type;
    if (type != DbxDataType::Variant)
        return scalarArgument(type, field);
    if (field.kind != DbxField::Kind::Tiny && field.kind != DbxField::Kind::Big)
        throw DbxProtocolError(u"Malformed variant parameter"_s);
    // A positive Big field holds only the first segment; the client keeps the rest until asked.
    const bool inParts = field.kind == DbxField::Kind::Big && field.positive;
    // A method with its own receiver gets every variant that way, even one that fits whole in the
    // row. Others take only whole ones.
    if (method.receivePacket)
        return receivePacket(method, static_cast<int>(ordinal), field.payload, inParts);
    if (inParts)
        throw DbxProtocolError(method.name + u" takes no stream in parts"_s);
    // A variant without an array and an empty array look the same to the method from here on.
    return DbxVariant::toByteArray(field.payload).value_or(QByteArray());
}

// The method reads the packet while the client sends it: one
// {"more_blob":…} request per chunk, as far as the method reads. A method
// that refuses the packet does so before the rest is pulled.
MethodValue ServerSession::receivePacket(const ServerMethod &method, int ordinal, const QByteArray &firstSegment,
                                         bool inParts)
{
    IncomingPacket packet(firstSegment, inParts, MaxStreamLength, [this, ordinal] { return pullChunk(ordinal); });
    // The idle limit restarts with every byte; a deadline from the length
    // the packet announces does not, so a stream trickled in a byte now
    // and then cannot hold the connection, its thread and its partial file.
    const std::int64_t floorRate = std::max<std::int64_t>(1, m_context.config.uploadFloorRate);
    // Whole seconds first, then the remainder in milliseconds: 2500 bytes at a floor of 1000 a
    // second give 2000 + 500 = 2500 ms on top of the grace.
    const QDeadlineTimer uploadDeadline(
        m_context.config.uploadGrace
        + std::chrono::milliseconds(packet.size() / floorRate * 1000 + packet.size() % floorRate * 1000 / floorRate));
    const QDeadlineTimer before = m_socket.deadline();
    const QString beforeReason = m_socket.deadlineReason();
    // An upload may only shorten the time left. A peer still under its sign-in deadline gains
    // nothing by announcing a long stream.
    if (uploadDeadline < before)
        m_socket.setDeadline(uploadDeadline, u"the stream came too slowly"_s);
    MethodValue value;
    try {
        value = method.receivePacket(MethodScope{m_context, database(), m_state}, packet);
    } catch (const DbxProtocolError &) {
        throw;
    } catch (const Exception &refusal) {
        // The connection lives on after a refusal, so the old deadline must return; otherwise the
        // upload's would cut off later requests. The paths that end the session leave it as it is.
        m_socket.setDeadline(before, beforeReason);
        throw StreamRefused(refusal.message());
    } catch (const ConnectionClosed &) {
        // The same exception reports a peer that left or a stopping service, so the slow stream is
        // logged only if its own deadline has passed.
        if (uploadDeadline.hasExpired()) {
            ServiceLog::line(m_socket.peer() + u": a stream of "_s + QString::number(packet.size())
                             + u" bytes came slower than "_s + QString::number(floorRate)
                             + u" bytes a second; connection closed"_s);
        }
        throw;
    }
    // Throws if the method left bytes unread or the client has more to send; leftover chunks would
    // otherwise be taken for the next request.
    packet.finish();
    m_socket.setDeadline(before, beforeReason);
    return value;
}

// Here the service asks and the client answers, the reverse of moreBlob(). The reply is read
// straight from the socket and never reaches serve(), so anything but a data message breaks the
// protocol.
DbxJson::Data ServerSession::pullChunk(int ordinal)
{
    // [row buffer handle, blob handle, row, ordinal, row handle]
    send(DbxJsonWriter::write(DbxJson(
        DbxJson::Object{{u"more_blob"_s, DbxJson(DbxJson::Array{-1, DbxJson(++m_blobRequests), 0, ordinal, 0})}})));
    const DbxJson reply = DbxJsonReader(m_socket).readMessage();
    const DbxJson *data = reply.member(u"data"_s);
    if (reply.firstKey() != u"data"_s || !data)
        throw DbxProtocolError(u"Expected a data chunk, got \""_s + reply.firstKey() + u'"');
    return data->toData();
}

// In-parameters go back null; a stream longer than the inline segment
// leaves its rest for the client's more_blob.
QByteArray ServerSession::resultRow(std::int64_t handle, const ServerMethod &method, const MethodValues &values)
{
    bool anyOutput = false;
    DbxRowWriter row;
    for (std::size_t ordinal = 0; ordinal < method.parameters.size(); ++ordinal) {
        const ServerMethod::Parameter &parameter = method.parameters[ordinal];
        // Without an output parameter the row built here is dropped, and execute() leaves "data"
        // out of its reply.
        anyOutput = anyOutput || sendsValue(parameter.direction);
        const QByteArray *packet = std::get_if<QByteArray>(&values[ordinal]);
        // An empty packet goes out as null, not as an array of length zero.
        if (!sendsValue(parameter.direction) || (packet && packet->isEmpty())) {
            row.addNull();
        } else if (!packet) {
            writeScalar(row, parameter.type, values[ordinal]);
        } else {
            const QByteArray stream = DbxVariant::fromByteArray(*packet);
            // The length includes what the variant encoding adds to the packet. A stream of 100000
            // bytes puts 30716 in the row and leaves 69284, which moreBlob() sends as 32736, 32736
            // and a last 3812.
            const bool more = stream.size() > InlineSegment;
            row.addStream(more ? stream.left(InlineSegment) : stream, more);
            // The whole stream is kept, with the position set past the inline part. Handle and
            // ordinal form the key, so one reply can leave several streams open.
            if (more)
                m_pending[{handle, static_cast<int>(ordinal)}] = {stream, InlineSegment};
        }
    }
    return anyOutput ? row.bytes() : QByteArray();
}

// [command handle, blob handle, row, ordinal, out parameter, row handle]
void ServerSession::moreBlob(const DbxJson::Array &params)
{
    if (params.size() < 4)
        throw DbxProtocolError(u"more_blob needs a command handle and an ordinal"_s);
    // Of the request only the command handle and the ordinal are used; the position is kept on
    // this side, so a client cannot ask for a piece again.
    const auto pending = m_pending.find({params[0].toInt(), static_cast<int>(params[3].toInt())});
    if (pending == m_pending.end()) {
        sendError(u"TDBXError"_s, ServiceError, u"Remote error: No more data for this parameter"_s);
        return;
    }
    PendingStream &stream = pending->second;
    const QByteArray piece = stream.bytes.mid(stream.sent, ChunkLength);
    stream.sent += piece.size();
    // Marked on the piece that reaches the end, so no empty chunk follows even when the rest is an
    // exact multiple of ChunkLength.
    const bool last = stream.sent >= stream.bytes.size();
    send("{\"result\":[" + DbxJsonWriter::chunk(piece, last) + "]}");
    // Comes last because stream refers into this entry. A further request for it is answered with
    // the error above.
    if (last)
        m_pending.erase(pending);
}
