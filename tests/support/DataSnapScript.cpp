/*
 * Plays the service's side of a DataSnap conversation, from the handshake to a stream sent piece
 * by piece. The steps share only the connection, so they must follow the protocol's order, each
 * reply going out after the client's message is read.
 */
#include "support/DataSnapScript.h"

#include "service/datasnap/DbxJson.h"
#include "service/datasnap/DbxJsonWriter.h"
#include "service/datasnap/DbxRow.h"

using namespace Qt::StringLiterals;

// The explicit length keeps the four NULs; without it the text would end after the first byte.
const QByteArray DataSnapScript::NoFilters("\x06\x00\x00\x00\x00", 5);
const QByteArray DataSnapScript::Accepted("{\"result\":[0,\"DataSnap\",2]}");

ScriptedPeer::Connection &DataSnapScript::loggedIn(ScriptedPeer::Connection &peer)
{
    peer.readExactly(DbxWire::FilterHeaderLength);
    peer.send(NoFilters);
    peer.readUntil("]}");
    peer.send(Accepted);
    return peer;
}

// [DataType, SubType, Direction, Precision, Scale, "Name", ChildPosition, Size, Flags]
QByteArray DataSnapScript::preparedWithAStream(DbxDirection direction)
{
    const DbxJson stream(DbxJson::Array{DbxJson(static_cast<int>(DbxDataType::BinaryBlob)), DbxJson(0),
                                        DbxJson(static_cast<int>(direction)), DbxJson(0), DbxJson(0), DbxJson("Stream"),
                                        DbxJson(0), DbxJson(0), DbxJson(0)});
    return DbxJsonWriter::write(DbxJson(DbxJson::Object{
        {u"result"_s,
         DbxJson(DbxJson::Array{
             DbxJson(DbxJson::Object{{u"handle"_s, DbxJson(DbxJson::Array{DbxJson(1)})}}),
             DbxJson(DbxJson::Object{{u"parameters"_s, DbxJson(DbxJson::Array{DbxJson(1), stream})}})})}}));
}

QByteArray DataSnapScript::dataReply(const QByteArray &bytes, bool last)
{
    // The sign says whether more follows: 100 bytes go out with length -100 when last, with 100
    // otherwise.
    const DbxJson::Data data{last ? -bytes.size() : bytes.size(), bytes};
    return DbxJsonWriter::write(DbxJson(
        DbxJson::Object{{u"result"_s, DbxJson(DbxJson::Array{DbxJson(DbxJson::Object{{u"data"_s, DbxJson(data)}})})}}));
}

void DataSnapScript::overlongStream(ScriptedPeer::Connection &peer, qsizetype pieceSize, std::int64_t total)
{
    loggedIn(peer).readUntil("]}");
    peer.send(preparedWithAStream(DbxDirection::Return));
    // The execute ends with its row's data array inside the params array.
    peer.readUntil("]}]}");
    DbxRowWriter row;
    row.addStream(QByteArray(DbxWire::DelphiInlineSegment, 'x'), true);
    // The row's message is complete, though the stream inside it goes on.
    peer.send(dataReply(row.bytes()));
    const QByteArray piece(pieceSize, 'x');
    // An empty read ends the loop, as when the client gives up. With 100 000 bytes left after the
    // first segment and pieces of 40 000, three pieces go out, 120 000 bytes, and only the third
    // is marked last.
    for (std::int64_t sent = DbxWire::DelphiInlineSegment; sent < total && !peer.readUntil("]}").isEmpty();) {
        sent += pieceSize;
        if (!peer.send(dataReply(piece, sent >= total)))
            return;
    }
    peer.waitForClose();
}
