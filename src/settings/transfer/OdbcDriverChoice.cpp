/*
 * Picks the ODBC driver that will carry a SQL Server connection. A configured name is taken as it
 * stands; only an empty one makes resolve() list the driver manager's entries and pass them to
 * preferred(), which ranks them by name alone. Nothing is cached, so each listing sets up its own
 * ODBC environment and frees it on return.
 */
#include "settings/transfer/OdbcDriverChoice.h"

#include "common/Exception.h"

#include <QRegularExpression>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <array>

using namespace Qt::StringLiterals;

namespace {

const QString WindowsDriver = u"SQL Server"_s;
const QString FreeTdsDriver = u"FreeTDS"_s;

// Owns one environment handle for the length of a listing. Copying is disabled because two owners
// would free the same handle twice.
class Environment
{
public:
    Environment()
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_handle)))
            throw Exception(u"无法使用 ODBC：驱动管理器不可用"_s);
        // The ODBC version must be declared before the environment is used: without it the driver
        // manager answers SQLDrivers with a sequence error.
        SQLSetEnvAttr(m_handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    ~Environment() { SQLFreeHandle(SQL_HANDLE_ENV, m_handle); }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    SQLHENV handle() const { return m_handle; }

private:
    SQLHENV m_handle = SQL_NULL_HANDLE;
};

// Microsoft's drivers by their version; -1 for any other name.
int microsoftVersion(const QString &driver)
{
    static const QRegularExpression name(u"^ODBC Driver ([0-9]+) for SQL Server$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = name.match(driver);
    // The number is compared as an integer, so "ODBC Driver 9 for SQL Server" would rank below 17,
    // which a text comparison would get wrong.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

QStringList OdbcDriverChoice::installed()
{
    const Environment environment;
    QStringList drivers;
    // Only the wide entry points: Wine's ODBC layer has no others.
    std::array<SQLWCHAR, 256> description{};
    std::array<SQLWCHAR, 2048> attributes{};
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The first call asks for SQL_FETCH_FIRST and later ones for SQL_FETCH_NEXT. SQL_SUCCEEDED
    // also accepts success with a warning, so attributes too long for their buffer do not end the
    // listing.
    while (SQL_SUCCEEDED(SQLDriversW(environment.handle(), direction, description.data(),
                                     SQLSMALLINT(description.size()), &descriptionLength, attributes.data(),
                                     SQLSMALLINT(attributes.size()), &attributesLength))) {
        drivers.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(description.data())));
        direction = SQL_FETCH_NEXT;
    }
    return drivers;
}

QString OdbcDriverChoice::preferred(const QStringList &installedDrivers)
{
    QString newest;
    for (const QString &driver : installedDrivers) {
        // An empty name ranks -1, so other drivers never get in: for "SQL Server", 17, 13 the
        // tests are -1 > -1, 17 > -1 and 13 > 17, and 17 stays.
        if (microsoftVersion(driver) > microsoftVersion(newest))
            newest = driver;
    }
    if (!newest.isEmpty())
        return newest;
    for (const QString &fallback : {WindowsDriver, FreeTdsDriver}) {
        if (installedDrivers.contains(fallback, Qt::CaseInsensitive))
            return fallback;
    }
    throw Exception(
        u"此计算机没有可连接 SQL Server 的 ODBC 驱动（已安装："_s
        + (installedDrivers.isEmpty() ? u"无"_s : installedDrivers.join(u"、"_s))
        + u"），请安装 Microsoft ODBC Driver for SQL Server，或在 zlkw.ini 的 [Transfer] OdbcDriver 中指定驱动"_s);
}

QString OdbcDriverChoice::resolve(const QString &configured)
{
    return configured.isEmpty() ? preferred(installed()) : configured;
}

bool OdbcDriverChoice::isFreeTds(const QString &driver)
{
    // A library path such as "/usr/lib/libtdsodbc.so" matches through the second test.
    return driver.compare(FreeTdsDriver, Qt::CaseInsensitive) == 0
        || driver.contains(u"tdsodbc"_s, Qt::CaseInsensitive);
}
