/*
 * Runs single SQL statements, each on a short-lived connection of its own. ExecSQL() and OpenSQL()
 * hand their work to withConnection(), which moves to a worker thread, registers a connection,
 * opens it, runs the work and removes the connection again. Results are copied into the caller's
 * variables before the connection goes. The only state kept between calls is the settings, which
 * these methods read and do not change.
 */
#include "settings/transfer/TTransferDM.h"

#include "common/Exception.h"

#include "settings/transfer/OdbcConnectionString.h"
#include "settings/transfer/OdbcDriverChoice.h"
#include "settings/transfer/OdbcStatementTimeout.h"
#include "settings/transfer/OffThreadCall.h"
#include "settings/transfer/SqliteGetDate.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

const QString Sqlite = u"QSQLITE"_s;

// Qt keeps connections in one registry by name, and adding a name already in use replaces the
// older connection. The counter is atomic because the names are made on worker threads.
QString uniqueConnectionName()
{
    static std::atomic_int next = 0;
    return u"transfer-"_s + QString::number(next++);
}

// Prepares, limits, binds and executes in that order; a failure at any step throws, so a returned
// query has already run.
QSqlQuery prepared(QSqlDatabase &database, const TransferConnectionSettings &settings, const QString &sql,
                   const TTransferDM::Parameters &parameters)
{
    QSqlQuery query(database);
    // Without it the ODBC driver asks for a static cursor, and FreeTDS
    // wraps even an UPDATE in a server cursor.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw Exception(query.lastError().text());
    // The time-out needs the statement handle that preparing creates, and must be in place before
    // exec(). SQLite has no ODBC handle and is skipped.
    if (settings.qtDriver != Sqlite)
        OdbcStatementTimeout::apply(query, settings.statementTimeout);
    for (const auto &[name, value] : parameters)
        query.bindValue(name, value);
    if (!query.exec())
        throw Exception(query.lastError().text());
    return query;
}

} // namespace

TTransferDM::TTransferDM(const QString &programFile)
    : FSettings(TransferConnectionSettings::of(programFile))
{
}

int TTransferDM::ExecSQL(const QString &aSql, const Parameters &aParameters) const
{
    int changed = 0;
    // The worker writes to this local by reference, which is sound because withConnection()
    // returns only after the thread has ended.
    withConnection(
        [&](QSqlDatabase &database) { changed = prepared(database, FSettings, aSql, aParameters).numRowsAffected(); });
    return changed;
}

std::vector<QSqlRecord> TTransferDM::OpenSQL(const QString &aSql, const Parameters &aParameters) const
{
    std::vector<QSqlRecord> rows;
    withConnection([&](QSqlDatabase &database) {
        QSqlQuery query = prepared(database, FSettings, aSql, aParameters);
        // Each record carries its own values, so the rows outlive the query and the connection.
        while (query.next())
            rows.push_back(query.record());
    });
    return rows;
}

void TTransferDM::withConnection(const std::function<void(QSqlDatabase &)> &aWork) const
{
    // The connection is added, used and removed inside this one call because Qt allows a
    // connection to be used only from the thread that created it.
    OffThreadCall::run([this, &aWork] {
        const QString name = uniqueConnectionName();
        try {
            QSqlDatabase database = QSqlDatabase::addDatabase(FSettings.qtDriver, name);
            open(database);
            aWork(database);
        } catch (...) {
            // Unwinding has destroyed the local database object by now, and the work's queries
            // with it; Qt wants none left when a connection is removed.
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        QSqlDatabase::removeDatabase(name);
    });
}

void TTransferDM::open(QSqlDatabase &aDatabase) const
{
    if (!aDatabase.isValid())
        throw Exception(u"数据库驱动 "_s + FSettings.qtDriver + u" 不可用"_s);
    if (FSettings.qtDriver == Sqlite) {
        aDatabase.setDatabaseName(FSettings.database);
    } else {
        // A copy takes the resolved driver, so the stored setting stays empty if it was empty and
        // the choice is made afresh at each opening.
        TransferConnectionSettings settings = FSettings;
        settings.odbcDriver = OdbcDriverChoice::resolve(FSettings.odbcDriver);
        // Never setUserName()/setPassword(): see OdbcConnectionString.
        aDatabase.setDatabaseName(OdbcConnectionString::build(settings));
        // The connection's time-out bounds every request on it, also those
        // Qt makes as it opens; our statements get theirs as they run.
        aDatabase.setConnectOptions(u"SQL_ATTR_LOGIN_TIMEOUT="_s
                                    + QString::number(OdbcConnectionString::wholeSeconds(FSettings.loginTimeout))
                                    + u";SQL_ATTR_CONNECTION_TIMEOUT="_s
                                    + QString::number(OdbcConnectionString::wholeSeconds(FSettings.statementTimeout)));
    }
    if (!aDatabase.open())
        throw Exception(aDatabase.lastError().text());
    // The function belongs to the open connection, not to the database file, so it is registered
    // after every opening.
    if (FSettings.qtDriver == Sqlite)
        SqliteGetDate::registerOn(aDatabase);
}
