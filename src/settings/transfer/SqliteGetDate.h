#pragma once

class QSqlDatabase;

// Gives an open SQLite connection the SQL Server function GetDate() (the
// local date and time), so the transfer database's statements run there
// unchanged. Throws Exception when the connection is not SQLite's.
namespace SqliteGetDate {

void registerOn(const QSqlDatabase &database);

} // namespace SqliteGetDate
