#pragma once

#include <chrono>

class QSqlQuery;

// Gives a prepared ODBC statement its time-out: the server's whole answer
// must come within it. Qt offers no statement attributes, so this reaches
// the statement handle the ODBC driver keeps; a driver that refuses the
// attribute is reported with an Exception rather than left to wait
// without limit.
namespace OdbcStatementTimeout {

void apply(QSqlQuery &preparedQuery, std::chrono::milliseconds timeout);

} // namespace OdbcStatementTimeout
