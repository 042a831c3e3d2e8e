// Signing in to the backup service for each action, and the re-join of a
// client that started without the service.
#include "app/TMainForm.h"

#include "common/Exception.h"
#include "common/NetworkWaits.h"
#include "platform/AppMessageBox.h"
#include "platform/NetworkProbe.h"
#include "platform/ProgramControl.h"
#include "platform/WorkstationId.h"

#include "settings/TAppInfo.h"

#include "service/ServiceAddress.h"
#include "service/TClientRuleClient.h"
#include "service/TConnectionModule.h"

#include "app/TrayIcon.h"
#include "app/dialogs/TSetUpForm.h"

using namespace Qt::StringLiterals;

namespace {

const QString NoNetwork = u"本地网络和服务器不通请检查！"_s;

// The vendor's web site, or the backup service itself when none is set.
bool networkReachable(const TAppInfo &settings)
{
    const QString site = settings.VendorWebSite();
    // An address that cannot be parsed counts as unreachable and is not probed.
    const std::optional<ServiceAddress> address
        = ServiceAddress::parse(site.isEmpty() ? settings.ServerAddress() : site);
    if (!address)
        return false;
    return NetworkProbe::canConnect(address->host, address->port.toUShort(), settings.NetworkProbeTimeout());
}

} // namespace

// Returns true only when CheckUser accepts the login. The connection is left open for the caller
// to use, so each caller has to end with CloseServiceConnection, also after false. The two network
// failures just show a balloon and allow another try; a refused login ends the program.
bool TMainForm::JoinService()
{
    const TAppInfo settings(m_seams.programFile);
    if (!networkReachable(settings)) {
        m_controls.TrayIcon1->showBalloon(NoNetwork);
        return false;
    }
    try {
        m_seams.connection.ReConnectDataBase();
    } catch (const Exception &error) {
        // The error goes to the connection module's handler and the method carries on; whether a
        // connection exists is decided by the test that follows.
        m_seams.connection.AppEventsException(error);
    }
    if (!m_seams.connection.ServiceConnection()) {
        m_controls.TrayIcon1->showBalloon(NoNetwork);
        return false;
    }

    TClientRuleClient client(m_seams.connection.ServiceConnection());
    QString message;
    QDateTime serviceDate;
    // CheckUser also fills message and SignInStatus. The status outlives this call, as
    // IsAutoUploadPending reads it later.
    if (client.CheckUser(settings.LoginName(), settings.LogoinPassword(), WorkstationId::current(), message,
                         m_seams.state.SignInStatus, serviceDate)) {
        // The log has to be loaded first: the status texts are composed from the LastSendDate and
        // the counts it stores.
        LoadUploadLog();
        ShowUploadStatus();
        return true;
    }
    m_seams.messages.information(message);
    // Of the refusals, only status -2 offers the settings dialog. Its result is not looked at,
    // since the program is told to end either way.
    if (m_seams.state.SignInStatus == -2) {
        TSetUpForm settingsDialog(m_seams.messages, m_seams.program, m_seams.programFile);
        settingsDialog.FIsFristLoad = false;
        settingsDialog.exec();
    }
    m_seams.program.terminate();
    return false;
}

void TMainForm::bbtnJoinServiceClick()
{
    RejoinService();
}

void TMainForm::tmrJoinServiceTimer()
{
    // A tick that falls into a running network wait is dropped without a trace; the timer is not
    // stopped, so a later tick can try again. The button's handler goes without this test.
    if (NetworkWaits::active())
        return;
    RejoinService();
}

// Whatever happens, the connection opened for the re-join is closed again.
void TMainForm::RejoinService()
{
    try {
        if (JoinService())
            m_controls.TrayIcon1->showBalloon(u"恭喜您服务器验证已通过！"_s);
    } catch (...) {
        CloseServiceConnection();
        throw;
    }
    CloseServiceConnection();
}

void TMainForm::CloseServiceConnection()
{
    m_seams.connection.CloseServiceConnection();
}
