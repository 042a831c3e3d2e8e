/*
 * Splits the configured address text and turns it into the settings a DbxConnection is built from.
 * parse leaves the port as text; only connectionSettings checks it, so a bad port shows up there
 * as an exception and not as nullopt.
 */
#include "service/ServiceAddress.h"

#include "common/Exception.h"

#include "settings/TAppInfo.h"

using namespace Qt::StringLiterals;

std::optional<ServiceAddress> ServiceAddress::parse(const QString &address)
{
    const qsizetype colon = address.indexOf(u':');
    // A missing colon gives -1 and an empty host gives 0, so one test covers both. "a:1:2" passes
    // with port "1:2", which the number check then refuses.
    if (colon <= 0 || colon == address.size() - 1)
        return std::nullopt;
    return ServiceAddress{address.left(colon), address.mid(colon + 1)};
}

DbxConnection::Settings ServiceAddress::connectionSettings(const TAppInfo &settings) const
{
    bool isNumber = false;
    const uint portNumber = port.toUInt(&isNumber);
    // The range test must come before the cast to quint16, which would silently turn 65536 into 0.
    if (!isNumber || portNumber > 65535)
        throw Exception(u"'"_s + port + u"' is not a valid integer value"_s);

    DbxConnection::Settings connection;
    connection.host = host;
    connection.port = static_cast<quint16>(portNumber);
    connection.limits = {settings.ServerConnectTimeout(), settings.ServerReadTimeout(),
                         settings.ServerRequestDeadline(), settings.ServerMaxReplyBytes()};
    // Every property of the connection, as strings, in the order the
    // Delphi connection component keeps them.
    connection.properties = {{u"DriverName"_s, u"DataSnap"_s},
                             {u"HostName"_s, host},
                             {u"Port"_s, port},
                             {u"CommunicationProtocol"_s, u"tcp/ip"_s},
                             {u"DatasnapContext"_s, u"datasnap/"_s},
                             {u"User_Name"_s, settings.DataSnapUserName()},
                             {u"Password"_s, settings.DataSnapPassword()},
                             {u"Filters"_s, u"{}"_s}};
    return connection;
}
