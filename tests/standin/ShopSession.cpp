/*
 * Plays a shop's sign-in and file upload on top of ScriptedClient. startUpload() signs in,
 * prepares the upload and sends the execute with the head of the stream; its callers then answer
 * each more_blob message with the next chunk. upload() goes on until a different message arrives,
 * while uploadThenHangUp() stops after a given number. The chunks continue at InlineLength, which
 * must stay equal to the length that uploadExecute() cuts off.
 */
#include "standin/ShopSession.h"

#include "common/Exception.h"

#include "service/datasnap/DbxJsonWriter.h"
#include "service/datasnap/DbxRow.h"
#include "service/datasnap/DbxVariant.h"

#include "standin/ScriptedClient.h"
#include "standin/ServiceProcess.h"
#include "standin/UploadDelta.h"

using namespace Qt::StringLiterals;

namespace ShopSession {

QByteArray checkUserRow(const QString &password, const QString &account)
{
    DbxRowWriter row;
    row.addString(account);
    row.addString(ServiceProcess::cipherText(account, password));
    row.addString(u"HD-01"_s);
    // The output parameters need places in the row too, so nulls fill them.
    for (int out = 0; out < 4; ++out)
        row.addNull();
    return row.bytes();
}

QByteArray uploadExecute(std::int64_t handle, const QByteArray &stream)
{
    DbxRowWriter row;
    // The row says that more follows whatever the length, so upload() needs a stream of at least
    // 30,717 bytes to reach its final chunk.
    row.addStream(stream.left(30'717), true);
    row.addNull();
    return ScriptedClient::request(
        "execute",
        {DbxJson(DbxJson::Object{{u"handle"_s, DbxJson(DbxJson::Array{DbxJson(handle)})}}),
         DbxJson(DbxJson::Object{{u"data"_s, DbxJson(DbxJson::Data{row.bytes().size(), row.bytes()})}})});
}

QByteArray archiveBytes(qsizetype size, int seed)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed) % 251);
    return bytes;
}

namespace {

constexpr qsizetype ChunkLength = 1024 * 1024;
constexpr qsizetype InlineLength = 30'717;

// Signs in and sends the execute of UpdateFile; returns the stream.
QByteArray startUpload(ScriptedClient &client, const QString &fileName, const QByteArray &archive,
                       const QString &account)
{
    client.open();
    const std::int64_t checkUser = client.prepare(u"TClientRule.CheckUser"_s);
    // Only a row ending in the byte 0x60 counts as signed in. The password is fixed, so any other
    // account must have been added with "secret".
    if (!ScriptedClient::resultRow(client.execute(checkUser, checkUserRow(u"secret"_s, account))).endsWith('\x60'))
        throw Exception(u"sign-in refused"_s);
    const std::int64_t handle = client.prepare(u"TUpdateRule.UpdateFile"_s);
    const QByteArray stream = DbxVariant::fromByteArray(UploadDelta(account, fileName, archive).packet());
    client.send(uploadExecute(handle, stream));
    return stream;
}

} // namespace

QString upload(quint16 port, const QString &fileName, const QByteArray &archive, const QString &account)
{
    // A refused sign-in or a broken connection comes back as text, so a comparison with
    // storedReply() shows the reason when it fails.
    try {
        ScriptedClient client(port);
        const QByteArray stream = startUpload(client, fileName, archive, account);
        qsizetype sent = InlineLength;
        QByteArray message = client.readRaw();
        while (message.startsWith("{\"more_blob\"")) {
            const QByteArray piece = stream.mid(sent, ChunkLength);
            // For a stream of 2,500,000 bytes, sent goes from 30,717 to 1,079,293 and 2,127,869;
            // the third chunk holds the last 372,131 bytes and is the one marked final.
            sent += piece.size();
            client.send(DbxJsonWriter::chunk(piece, sent == stream.size()));
            message = client.readRaw();
        }
        return QString::fromLatin1(message.toHex());
    } catch (const Exception &error) {
        return error.message();
    }
}

void uploadThenHangUp(quint16 port, const QString &fileName, const QByteArray &archive, const QString &account,
                      int chunks)
{
    ScriptedClient client(port);
    const QByteArray stream = startUpload(client, fileName, archive, account);
    for (int chunk = 0; chunk < chunks; ++chunk) {
        if (!client.readRaw().startsWith("{\"more_blob\""))
            throw Exception(u"the service did not ask for chunk "_s + QString::number(chunk));
        // No chunk is marked final, so the upload is still unfinished when client goes out of
        // scope and the connection closes.
        client.send(DbxJsonWriter::chunk(stream.mid(InlineLength + chunk * ChunkLength, ChunkLength), false));
    }
}

QString storedReply()
{
    // The row is the two raw bytes C0 60, which are not valid UTF-8; hex lets the reply be
    // compared and printed as text.
    return QString::fromLatin1(QByteArray("{\"result\":[{\"rows\":[0]},{\"data\":[2,\xC0\x60]}]}").toHex());
}

} // namespace ShopSession
