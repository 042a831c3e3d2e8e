#include "settings/transfer/OdbcConnectionString.h"

#include "common/Exception.h"

#include "settings/transfer/OdbcDriverChoice.h"
#include "settings/transfer/TransferConnectionSettings.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using OdbcConnectionString::wholeSeconds;

QString freeTdsBraced(const QString &keyword, const QString &value)
{
    if (value.contains(u"};"_s))
        throw Exception(u"传输数据库的连接参数 "_s + keyword + u" 含有 \"};\"，无法连接"_s);
    return keyword + u"={"_s + value + u"};"_s;
}

QString odbcBraced(const QString &keyword, const QString &value)
{
    return keyword + u"={"_s + QString(value).replace(u'}', u"}}"_s) + u"};"_s;
}

QString tdsVersion(const QString &value)
{
    static const QRegularExpression version(u"^[0-9]+\\.[0-9]+$"_s);
    if (!version.match(value).hasMatch())
        throw Exception(u"传输数据库的TDS版本 \""_s + value + u"\" 无效"_s);
    return u"TDS_Version="_s + value + u';';
}

QString forFreeTds(const TransferConnectionSettings &settings)
{
    // Strings travel as VARCHAR through FreeTDS; ClientCharset makes it
    // convert between our UTF-8 and the server's code page. Its Timeout
    // bounds every request on the connection, also those Qt makes as it
    // opens, which the connection attribute does not do for FreeTDS.
    return freeTdsBraced(u"DRIVER"_s, settings.odbcDriver) + freeTdsBraced(u"SERVER"_s, settings.server)
        + freeTdsBraced(u"DATABASE"_s, settings.database) + tdsVersion(settings.tdsVersion) + u"ClientCharset=UTF-8;"_s
        + u"Timeout="_s + QString::number(wholeSeconds(settings.statementTimeout)) + u';'
        + freeTdsBraced(u"UID"_s, settings.user) + freeTdsBraced(u"PWD"_s, settings.password);
}

QString forMicrosoftDriver(const TransferConnectionSettings &settings)
{
    return odbcBraced(u"DRIVER"_s, settings.odbcDriver) + odbcBraced(u"SERVER"_s, settings.server)
        + odbcBraced(u"DATABASE"_s, settings.database) + odbcBraced(u"UID"_s, settings.user)
        + odbcBraced(u"PWD"_s, settings.password);
}

} // namespace

QString OdbcConnectionString::build(const TransferConnectionSettings &settings)
{
    return OdbcDriverChoice::isFreeTds(settings.odbcDriver) ? forFreeTds(settings) : forMicrosoftDriver(settings);
}

int OdbcConnectionString::wholeSeconds(std::chrono::milliseconds timeout)
{
    return std::max(1, static_cast<int>((timeout.count() + 999) / 1000));
}
