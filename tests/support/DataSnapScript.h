#pragma once

#include "service/datasnap/DbxWire.h"

#include "support/ScriptedPeer.h"

#include <QByteArray>

#include <cstdint>

// Steps of the DataSnap protocol for a ScriptedPeer, so that a test's peer
// plays the service correctly up to the misbehaviour under test.
namespace DataSnapScript {

// The handshake without transport filters and the accepting connect reply.
extern const QByteArray NoFilters;
extern const QByteArray Accepted;

// Takes the handshake and the connect message and accepts both.
ScriptedPeer::Connection &loggedIn(ScriptedPeer::Connection &peer);

// The reply to a prepare: the method has one stream parameter, with the
// direction given, and the command handle 1.
QByteArray preparedWithAStream(DbxDirection direction);

// {"result":[{"data":[N,<bytes>]}]}: an execute's row, or a piece of a
// stream with more to come unless last.
QByteArray dataReply(const QByteArray &bytes, bool last = true);

// Takes the prepare of any method and describes it as returning one
// stream, answers the execute with the stream's first segment (as long as
// Delphi makes it), and each of the client's more_blob requests with
// another piece of pieceSize bytes, each saying that more follows, until
// total bytes have gone out; then the last piece. To a client that gives
// up earlier it is a stream without end.
void overlongStream(ScriptedPeer::Connection &peer, qsizetype pieceSize, std::int64_t total);

} // namespace DataSnapScript
