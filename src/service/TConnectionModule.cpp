/*
 * Opens, replaces and closes the single service connection and turns errors into message boxes.
 * ReConnectDataBase reads the settings, parses the address and builds the connection;
 * AppEventsException may call it again when the user agrees to retry.
 */
#include "service/TConnectionModule.h"

#include "common/Exception.h"
#include "platform/AppMessageBox.h"

#include "settings/TAppInfo.h"
#include "settings/TQivAppInfo.h"

#include "service/ErrorTranslation.h"
#include "service/ServiceAddress.h"
#include "service/datasnap/DbxConnection.h"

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
    try {
        ReConnectDataBase();
    } catch (const Exception &error) {
        AppEventsException(error);
    }
}

void TConnectionModule::ReConnectDataBase()
{
    // Dropping the old connection first means that each early return or exception below leaves
    // ServiceConnection() null.
    CloseServiceConnection();
    // Built anew on each call, so a retry does not work from an earlier call's settings object.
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

void TConnectionModule::AppEventsException(const Exception &error)
{
    const ErrorTranslation::Message message = ErrorTranslation::translate(error.message());
    if (!message.offersReconnect) {
        m_messages.information(message.text);
        return;
    }
    if (!m_messages.question(message.text, AppMessageBox::DefaultButton::No))
        return;
    // The location is set before reconnecting. A failure in either step comes back to this method,
    // so the loop also ends at an error that offers no reconnect.
    try {
        TQivAppInfo(m_programFile).SetDataBaseFileName(true, m_messages);
        ReConnectDataBase();
    } catch (const Exception &again) {
        AppEventsException(again);
    }
}

void TConnectionModule::CloseServiceConnection()
{
    // May be called with no connection, as the first ReConnectDataBase does.
    if (m_connection)
        m_connection->close();
    m_connection.reset();
}
