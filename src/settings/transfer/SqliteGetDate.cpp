#include "settings/transfer/SqliteGetDate.h"

#include "common/Exception.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

void getDate(sqlite3_context *context, int, sqlite3_value **)
{
    const QByteArray now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss.zzz"_s).toLatin1();
    sqlite3_result_text(context, now.constData(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
}

} // namespace

void SqliteGetDate::registerOn(const QSqlDatabase &database)
{
    // Qt's SQLite plugin links the system's libsqlite3, the same library
    // instance as ours, so its handle can be used here.
    const QVariant handle = database.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw Exception(u"GetDate() needs an SQLite connection"_s);
    sqlite3 *const connection = *static_cast<sqlite3 *const *>(handle.constData());
    // Not deterministic: each call reads the clock.
    if (!connection
        || sqlite3_create_function(connection, "GetDate", 0, SQLITE_UTF8, nullptr, getDate, nullptr, nullptr)
            != SQLITE_OK)
        throw Exception(u"GetDate() could not be registered"_s);
}
