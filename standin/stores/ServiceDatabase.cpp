#include "stores/ServiceDatabase.h"

#include "common/Exception.h"

#include "stores/PrivateFiles.h"

#include <QSqlError>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

std::atomic<int> connectionCount{0};

const char *const Tables[] = {
    "CREATE TABLE IF NOT EXISTS accounts ("
    " name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,"
    " client_name TEXT NOT NULL,"
    " limit_size INTEGER NOT NULL,"
    " expires TEXT,"
    " password_salt BLOB NOT NULL,"
    " password_iterations INTEGER NOT NULL,"
    " password_digest BLOB NOT NULL)",
    // Column names as in the log packet; F_DATE is local wall-clock time
    // as ISO text, which sorts and compares in date order.
    "CREATE TABLE IF NOT EXISTS upload_log ("
    " F_AUTOID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " F_DATE TEXT NOT NULL,"
    " F_USERNAME TEXT NOT NULL COLLATE NOCASE,"
    " F_MOVETEL TEXT NOT NULL,"
    " F_CLIENTNAME TEXT NOT NULL,"
    " F_CLIENTPATH TEXT NOT NULL,"
    " F_SERVERPATH TEXT NOT NULL,"
    " F_TYPE TEXT NOT NULL,"
    " F_FILESIZE REAL NOT NULL,"
    " F_REMARK TEXT NOT NULL,"
    " F_IP TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS upload_log_user_date ON upload_log (F_USERNAME, F_DATE)",
    // The address service's entries; published_at as F_DATE.
    "CREATE TABLE IF NOT EXISTS published_addresses ("
    " account TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,"
    " address TEXT NOT NULL,"
    " file TEXT NOT NULL,"
    " published_at TEXT NOT NULL)",
    // In the same statement as the account's removal, so no entry outlives
    // its account. Replacing an account (INSERT OR REPLACE) fires no delete
    // trigger while recursive triggers are off, SQLite's default, so a
    // changed password or limit keeps the entry. The parentheses mark the
    // two literals as one statement for clang's -Wstring-concatenation.
    ("CREATE TRIGGER IF NOT EXISTS accounts_removed AFTER DELETE ON accounts"
     " BEGIN DELETE FROM published_addresses WHERE account = OLD.name; END"),
};

[[noreturn]] void fail(const QSqlError &error)
{
    throw Exception(u"Service database error: "_s + error.text());
}

} // namespace

const QString ServiceDatabase::TimeFormat = u"yyyy-MM-ddTHH:mm:ss.zzz"_s;

ServiceDatabase::ServiceDatabase(const QString &path)
    : m_connectionName(u"zlkw-standin-"_s + QString::number(++connectionCount))
{
    // SQLite would make the file with the umask's mode, and its journals
    // take the file's own.
    if (!PrivateFiles::makeFile(path))
        throw Exception(u"Cannot create the service database "_s + path);
    m_database = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    m_database.setDatabaseName(path);
    m_database.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
    try {
        if (!m_database.open())
            fail(m_database.lastError());
        createTables();
    } catch (...) {
        release();
        throw;
    }
}

ServiceDatabase::~ServiceDatabase()
{
    release();
}

void ServiceDatabase::release()
{
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlQuery ServiceDatabase::prepare(const QString &sql)
{
    QSqlQuery query(m_database);
    if (!query.prepare(sql))
        fail(query.lastError());
    return query;
}

void ServiceDatabase::run(QSqlQuery &query)
{
    if (!query.exec())
        fail(query.lastError());
}

QVariant ServiceDatabase::text(const QString &value)
{
    return value.isNull() ? QVariant(u""_s) : QVariant(value);
}

void ServiceDatabase::createTables()
{
    for (const char *statement : Tables) {
        QSqlQuery query = prepare(QString::fromLatin1(statement));
        run(query);
    }
}
