#pragma once

#include <QString>

#include <chrono>

struct TransferConnectionSettings;

// The DSN-less connection string for the chosen SQL Server driver. The
// credentials travel inside it: Debian's Qt 6.4 passes the string's length
// one too long, so whatever stands last gets a NUL appended, and the string
// therefore always ends with ';' after the password.
//
// Values are braced. Microsoft's drivers follow ODBC: a '}' inside is
// doubled. FreeTDS 1.3 ends a braced value at the first "};" and does not
// undo a doubled '}', so for it a value containing "};" cannot be written
// at all and is refused with an Exception. Only FreeTDS gets its own
// keywords (TDS_Version, ClientCharset, Timeout); with every driver our
// statements also get their time-out as a statement attribute
// (OdbcStatementTimeout).
namespace OdbcConnectionString {

// settings.odbcDriver names the driver itself, already chosen.
QString build(const TransferConnectionSettings &settings);

// ODBC time-outs are whole seconds: a part of one counts as one, and none
// is shorter than one, since 0 would mean no limit at all.
int wholeSeconds(std::chrono::milliseconds timeout);

} // namespace OdbcConnectionString
