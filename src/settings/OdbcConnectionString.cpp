/*
 * Joins the connection keywords into one text, with braces around free-text values, a pattern
 * check on the protocol version and rounding of the time-out, and throws Exception instead of
 * returning a string with a value it cannot write.
 */
#include "OdbcConnectionString.h"

#include "Exception.h"
#include "TransferConnectionSettings.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString braced(const QString &keyword, const QString &value)
{
    // A value ending in '}' still passes: ab} becomes {ab}}; whose first "};" is the closing one.
    if (value.contains(u"};"_s))
        throw Exception(u"传输数据库的连接参数 "_s + keyword + u" 含有 \"};\"，无法连接"_s);
    return keyword + u"={"_s + value + u"};"_s;
}

QString tdsVersion(const QString &value)
{
    // The version is written without braces, hence the strict form: 7.4 passes, 7 throws.
    static const QRegularExpression version(u"^[0-9]+\\.[0-9]+$"_s);
    if (!version.match(value).hasMatch())
        throw Exception(u"传输数据库的TDS版本 \""_s + value + u"\" 无效"_s);
    return u"TDS_Version="_s + value + u';';
}

} // namespace

QString OdbcConnectionString::build(const TransferConnectionSettings &settings)
{
    // Strings travel as VARCHAR through FreeTDS; ClientCharset makes it
    // convert between our UTF-8 and the server's code page.
    return braced(u"DRIVER"_s, settings.odbcDriver) + braced(u"SERVER"_s, settings.server)
        + braced(u"DATABASE"_s, settings.database) + tdsVersion(settings.tdsVersion) + u"ClientCharset=UTF-8;"_s
        + u"Timeout="_s + QString::number(wholeSeconds(settings.statementTimeout)) + u';'
        + braced(u"UID"_s, settings.user) + braced(u"PWD"_s, settings.password);
}

int OdbcConnectionString::wholeSeconds(std::chrono::milliseconds timeout)
{
    // Adding 999 rounds up: 1500 ms gives 2499 / 1000 = 2, and 0 ms becomes 1 through max.
    return std::max(1, static_cast<int>((timeout.count() + 999) / 1000));
}
