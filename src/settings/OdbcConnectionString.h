#pragma once

#include <QString>

struct TransferConnectionSettings;

// The DSN-less connection string for the FreeTDS ODBC driver. The
// credentials travel inside it: Debian's Qt 6.4 passes the string's length
// one too long, so whatever stands last gets a NUL appended, and the string
// therefore always ends with ';' after the password. Values are braced;
// FreeTDS 1.3 ends a braced value at the first "};" and does not undo a
// doubled '}', so a value containing "};" cannot be written at all and is
// refused with an Exception.
namespace OdbcConnectionString {

QString build(const TransferConnectionSettings &settings);

} // namespace OdbcConnectionString
