#include "TConnectionModule.h"

#include "AppMessageBox.h"
#include "DbxConnection.h"
#include "Exception.h"
#include "TAppInfo.h"

#include <utility>

using namespace Qt::StringLiterals;

TConnectionModule::TConnectionModule(AppMessageBox &messages, QString programFile)
    : m_messages(messages)
    , m_programFile(std::move(programFile))
{
}

TConnectionModule::~TConnectionModule() = default;

void TConnectionModule::DataModuleCreate()
{
    ReConnectDataBase();
}

void TConnectionModule::ReConnectDataBase()
{
    CloseServiceConnection();
    const TAppInfo settings(m_programFile);
    const QString address = settings.ServerAddress();
    if (address.isEmpty())
        return;

    const qsizetype colon = address.indexOf(u':');
    const QString host = colon < 0 ? QString() : address.left(colon);
    const QString port = colon < 0 ? QString() : address.mid(colon + 1);
    if (host.isEmpty() || port.isEmpty()) {
        m_messages.information(u"找不到响应的服务IP 请联系服务商"_s);
        return;
    }
    bool isNumber = false;
    const uint portNumber = port.toUInt(&isNumber);
    if (!isNumber || portNumber > 65535)
        throw Exception(u"'"_s + port + u"' is not a valid integer value"_s);

    DbxConnection::Settings connection;
    connection.host = host;
    connection.port = static_cast<quint16>(portNumber);
    connection.connectTimeout = settings.ServerConnectTimeout();
    connection.readTimeout = settings.ServerReadTimeout();
    connection.properties = {{u"DriverName"_s, u"DataSnap"_s},
                             {u"HostName"_s, host},
                             {u"Port"_s, port},
                             {u"CommunicationProtocol"_s, u"tcp/ip"_s},
                             {u"DatasnapContext"_s, u"datasnap/"_s},
                             {u"User_Name"_s, settings.DataSnapUserName()},
                             {u"Password"_s, settings.DataSnapPassword()},
                             {u"Filters"_s, u"{}"_s}};
    m_connection = std::make_unique<DbxConnection>(connection);
}

void TConnectionModule::CloseServiceConnection()
{
    if (m_connection)
        m_connection->close();
    m_connection.reset();
}
