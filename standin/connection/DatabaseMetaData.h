#pragma once

#include <QByteArray>

#include <cstdint>

struct ServerMethod;

// What a Delphi DataSnap client asks right after connect, before its first
// server method: the unprepared command "Dbx.MetaData" / "GetDatabase".
// The service answers as the Delphi server's built-in metadata does: a
// table of one row describing the "database" DataSnap is.
namespace DatabaseMetaData {

inline constexpr const char *CommandType = "Dbx.MetaData";
inline constexpr const char *CommandText = "GetDatabase";
// The reader the client closes afterwards (reader_close, no reply).
inline constexpr std::int64_t RowHandle = 1;

// The result message with the table's columns, then the message with its
// one row.
QByteArray reply(std::int64_t commandHandle);
// Holds the command's handle slot for as long as the client keeps the
// command (it never closes it); it runs no server method.
const ServerMethod &command();

} // namespace DatabaseMetaData
