#pragma once

#include <QString>

// Real Firebird databases for tests, made by isql-fb through the embedded
// engine; the engine's lock directory is private to the test process.
namespace FirebirdDatabase {

// A database with a table of `rows` rows of shop-like data.
void create(const QString &path, int rows);
// Rows of the sales table as text, in order, for comparing two databases.
QString dumpRows(const QString &path);
qint64 countRows(const QString &path);
// What gfix -v -full -n says of a database (mending nothing): nothing when
// it is sound.
QString validation(const QString &path);
// Zeroes the last data page: gfix exits 0 on it but reports validation
// errors, gbak refuses it.
void zeroLastDataPage(const QString &path);

} // namespace FirebirdDatabase
