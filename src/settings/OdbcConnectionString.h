#pragma once

#include <QString>

#include <chrono>

struct TransferConnectionSettings;

// The DSN-less connection string for the FreeTDS ODBC driver. The
// credentials travel inside it: Debian's Qt 6.4 passes the string's length
// one too long, so whatever stands last gets a NUL appended, and the string
// therefore always ends with ';' after the password. Values are braced;
// FreeTDS 1.3 ends a braced value at the first "};" and does not undo a
// doubled '}', so a value containing "};" cannot be written at all and is
// refused with an Exception.
//
// The statement time-out travels in it too, as FreeTDS's Timeout keyword:
// the connection's query time-out, which every statement keeps since none
// sets its own. Qt's connect options offer no statement attribute.
namespace OdbcConnectionString {

QString build(const TransferConnectionSettings &settings);

// ODBC time-outs are whole seconds: a part of one counts as one, and none
// is shorter than one, since 0 would mean no limit at all.
int wholeSeconds(std::chrono::milliseconds timeout);

} // namespace OdbcConnectionString
