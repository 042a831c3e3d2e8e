/*
 * Holds a DataSnap session over one blocking socket, with JSON requests going out and replies read
 * back on demand. A session runs through open(), then prepare(), whose handle execute() passes
 * back, and resultRow() or errorText() takes the reply apart. A reply is read either as a parsed
 * value or, through a recording wrapper around the socket, as its exact bytes; both ways consume
 * the message, so it can be read only once.
 */
#include "standin/ScriptedClient.h"

#include "common/Exception.h"

#include "service/datasnap/DbxJsonReader.h"
#include "service/datasnap/DbxJsonWriter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::milliseconds Timeout{10000};

// Reads one message and keeps the bytes it was made of.
class RecordingInput final : public DbxInput
{
public:
    // Only a reference is kept, so the wrapped input must outlive the recorder.
    explicit RecordingInput(DbxInput &input)
        : m_input(input)
    {
    }

    // Peeking records nothing: the byte is added when next() or take() consumes it, otherwise it
    // would appear twice.
    char peek() override { return m_input.peek(); }
    char next() override
    {
        const char c = m_input.next();
        m_bytes.append(c);
        return c;
    }
    QByteArray take(std::int64_t count) override
    {
        const QByteArray part = m_input.take(count);
        m_bytes.append(part);
        return part;
    }
    std::int64_t position() const override { return m_input.position(); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    DbxInput &m_input;
    QByteArray m_bytes;
};

} // namespace

ScriptedClient::ScriptedClient(quint16 port)
    : m_socket({.connectTimeout = Timeout, .readTimeout = Timeout})
{
    m_socket.connectTo(u"127.0.0.1"_s, port);
}

void ScriptedClient::send(const QByteArray &bytes)
{
    m_socket.beginRequest();
    m_socket.write(bytes);
}

QByteArray ScriptedClient::take(qsizetype count)
{
    return m_socket.take(count);
}

DbxJson ScriptedClient::readMessage()
{
    return DbxJsonReader(m_socket).readMessage();
}

QByteArray ScriptedClient::readRaw()
{
    // The reader pulls each byte through the recorder and its parsed value is dropped, so tests
    // compare what was sent and not a rewritten form of it.
    RecordingInput recording(m_socket);
    DbxJsonReader(recording).readMessage();
    return recording.bytes();
}

bool ScriptedClient::closedByService()
{
    // A waiting byte gives false, even if the service has closed behind it. A time-out is told
    // from a close by its message text alone, so this string must stay equal to the one the socket
    // throws.
    try {
        m_socket.peek();
        return false;
    } catch (const Exception &error) {
        return error.message() != u"Communication timeout error"_s;
    }
}

QByteArray ScriptedClient::open(const QString &user, const QString &password)
{
    send(QByteArray(5, '\x05'));
    // The five-byte answer must be taken off the stream before the connect reply, or the JSON
    // reader would start on it.
    EXPECT_EQ(take(5), QByteArray::fromHex("0600000000"));
    send(request("connect",
                 {DbxJson(DbxJson::Object{{u"DriverName"_s, DbxJson("DataSnap")},
                                          {u"HostName"_s, DbxJson("127.0.0.1")},
                                          {u"Port"_s, DbxJson("4101")},
                                          {u"CommunicationProtocol"_s, DbxJson("tcp/ip")},
                                          {u"User_Name"_s, DbxJson(user)},
                                          {u"Password"_s, DbxJson(password)}})}));
    return readRaw();
}

void ScriptedClient::open()
{
    EXPECT_EQ(open(u"C3E19F0D62B7A854"_s, u"5C03F1A2E9B84D76C21E0F9A3B7D6E58"_s), "{\"result\":[0,\"DataSnap\",2]}");
}

std::int64_t ScriptedClient::prepare(const QString &methodName)
{
    send(request("prepare", {DbxJson(-1), DbxJson(false), DbxJson("DataSnap.ServerMethod"), DbxJson(methodName)}));
    const DbxJson reply = readMessage();
    // Errors are handled first because the loop below dereferences the result member without
    // testing for it.
    if (!errorText(reply).isEmpty())
        throw Exception(errorText(reply));
    // The handle sits in an array inside one of the result items: {"handle":[5]} gives 5, and
    // items without that member are passed over.
    for (const DbxJson &item : reply.member(u"result"_s)->toArray()) {
        if (const DbxJson *handle = item.member(u"handle"_s))
            return handle->toArray().front().toInt();
    }
    throw Exception(u"prepare reply without a handle"_s);
}

DbxJson ScriptedClient::execute(std::int64_t handle, const QByteArray &row)
{
    send(request("execute",
                 {DbxJson(DbxJson::Object{{u"handle"_s, DbxJson(DbxJson::Array{DbxJson(handle)})}}),
                  DbxJson(DbxJson::Object{{u"data"_s, DbxJson(DbxJson::Data{row.size(), row})}})}));
    return readMessage();
}

QByteArray ScriptedClient::resultRow(const DbxJson &reply)
{
    if (!errorText(reply).isEmpty())
        throw Exception(errorText(reply));
    for (const DbxJson &item : reply.member(u"result"_s)->toArray()) {
        if (const DbxJson *data = item.member(u"data"_s))
            return data->toData().bytes;
    }
    // A reply with neither an error nor a data item gives an empty row, not an exception.
    return {};
}

QString ScriptedClient::errorText(const DbxJson &reply)
{
    const DbxJson *error = reply.member(u"error"_s);
    // Either level may be absent. Callers take an empty text as success, so an error without a
    // message passes for one.
    const DbxJson *message = error ? error->member(u"message"_s) : nullptr;
    return message ? message->toString() : QString();
}

QByteArray ScriptedClient::request(const char *method, const DbxJson::Array &params)
{
    return DbxJsonWriter::write(
        DbxJson(DbxJson::Object{{u"method"_s, DbxJson(method)}, {u"params"_s, DbxJson(params)}}));
}
