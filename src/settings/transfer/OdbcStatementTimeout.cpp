/*
 * Reaches through a QSqlQuery to its native ODBC statement and sets the query time-out there,
 * throwing when either step fails.
 */
#include "settings/transfer/OdbcStatementTimeout.h"

#include "common/Exception.h"

#include "settings/transfer/OdbcConnectionString.h"

#include <QSqlQuery>
#include <QSqlResult>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

using namespace Qt::StringLiterals;

void OdbcStatementTimeout::apply(QSqlQuery &preparedQuery, std::chrono::milliseconds timeout)
{
    const QVariant handle = preparedQuery.result()->handle();
    // The cast below reads the variant's raw data as a SQLHANDLE, so a handle of another type has
    // to be turned away first.
    if (handle.userType() != qMetaTypeId<SQLHANDLE>())
        throw Exception(u"无法设置传输数据库语句的超时：没有 ODBC 语句"_s);
    const SQLHSTMT statement = *static_cast<const SQLHANDLE *>(handle.constData());
    const auto seconds = static_cast<SQLULEN>(OdbcConnectionString::wholeSeconds(timeout));
    // The attribute is an integer, passed in the pointer argument itself: 1500 ms arrives as 2.
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0)))
        throw Exception(u"ODBC 驱动不接受传输数据库语句的超时设置"_s);
}
