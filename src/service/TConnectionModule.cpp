#include "TConnectionModule.h"

#include "AppMessageBox.h"
#include "DbxConnection.h"
#include "ServiceAddress.h"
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
    const QString text = settings.ServerAddress();
    if (text.isEmpty())
        return;
    const std::optional<ServiceAddress> address = ServiceAddress::parse(text);
    if (!address) {
        m_messages.information(u"找不到响应的服务IP 请联系服务商"_s);
        return;
    }
    m_connection = std::make_unique<DbxConnection>(address->connectionSettings(settings));
}

void TConnectionModule::CloseServiceConnection()
{
    if (m_connection)
        m_connection->close();
    m_connection.reset();
}
