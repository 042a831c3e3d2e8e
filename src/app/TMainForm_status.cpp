// The status display: the upload log, today's count, the headline over it
// and the connection state, all as the service reports them.
#include "app/TMainForm.h"

#include "platform/AppMessageBox.h"
#include "platform/Clock.h"

#include "service/MemTable.h"
#include "service/TClientRuleClient.h"
#include "service/TConnectionModule.h"
#include "service/TLogRuleClient.h"

#include "backup/AutoUploadRule.h"

#include "app/TrayIcon.h"
#include "app/UploadLogModel.h"
#include "app/UploadStatusText.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>

using namespace Qt::StringLiterals;

// Fetches the log and today's counts for LoginName and stores the newest upload's date in
// LastSendDate. Without a connection it returns at once, and the grid, the counts and the labels
// keep their earlier contents.
void TMainForm::LoadUploadLog()
{
    DbxConnection *connection = m_seams.connection.ServiceConnection();
    if (!connection)
        return;
    TLogRuleClient log(connection);
    {
        // Painted again on every way out: a damaged packet or a lost
        // connection must not leave the grid blank until the next refresh.
        m_controls.DBGridEh1->setUpdatesEnabled(false);
        const auto painting = qScopeGuard([this] { m_controls.DBGridEh1->setUpdatesEnabled(true); });
        // The packet is fetched before the model is touched, so if the call throws, the earlier
        // log is still in the grid.
        const std::optional<QByteArray> packet = log.GetVByUserName(m_state.LoginName);
        log.GetTodayUploadTimes(m_state.LoginName, m_state.AutoCount, m_state.HandCount);
        // An absent packet is passed on as an empty byte array and goes the same way as a received
        // one.
        m_controls.cdsLog->setTable(MemTable::fromPacket(packet.value_or(QByteArray())));
    }

    // The service sends the log newest first.
    const bool any = m_controls.cdsLog->rowCount() > 0;
    // The name comes from the newest log row, not from the settings. A missing or null field reads
    // as empty text and gets the placeholder as well.
    const QString clientName = any ? m_controls.cdsLog->displayText(0, u"F_CLIENTNAME"_s) : QString();
    m_controls.sLabelClientName->setText(clientName.isEmpty() ? u"未更新姓名"_s : clientName);
    // Both kinds of upload are added up: one automatic and two manual ones show as 3次.
    m_controls.sLabelToDayCount->setText(QString::number(m_state.AutoCount + m_state.HandCount) + u"次"_s);
    // This is display text, which UploadStatusText::compose parses back into a date and time. The
    // format that displayText writes and the one parsed there must therefore stay in step.
    m_state.LastSendDate = any ? m_controls.cdsLog->displayText(0, u"F_DATE"_s) : QString();
    ShowLogHint();
}

// Switches between two states. Without a connection it shows the join button and starts the
// re-join timer; that timer leads through JoinService back to here, where a successful sign-in
// hides the button and stops the timer. LoadUploadLog should have run before, as the headline
// rests on its results.
void TMainForm::ShowUploadStatus()
{
    ShowLogHint();
    if (!m_seams.connection.ServiceConnection()) {
        m_controls.sLabelToDayCount->setText(u"未和服务器更新"_s);
        m_controls.sLabelBackupTitle->setText(u"无法连接服务器！请检查网络。"_s);
        m_controls.sLabelBackupMsg->clear();
        m_controls.bbtnJoinService->show();
        m_controls.tmrJoinService.start();
        m_controls.TrayIcon1->showBalloon(u"没有和服务器创建连接！请检查本地网络。"_s);
        return;
    }
    m_controls.bbtnJoinService->hide();
    m_controls.tmrJoinService.stop();
    // Asked for once, so that CurService and the headline are based on the same service time.
    const QDateTime serviceTime = GetServerTime();
    m_state.CurService = serviceTime.date();
    const UploadStatusText text = UploadStatusText::compose(
        m_state.LastSendDate, serviceTime, m_seams.clock.now().date(), m_state.FGbakTime, IsAutoUploadPending());
    m_controls.sLabelBackupTitle->setText(text.title);
    m_controls.sLabelBackupMsg->setText(text.message);
    // Comes last, so the labels already hold the new texts when the message appears.
    if (text.clockWarning)
        m_seams.messages.information(*text.clockWarning);
}

// An empty log has two explanations, told apart by whether a connection exists at this moment.
void TMainForm::ShowLogHint()
{
    if (m_controls.cdsLog->rowCount() > 0) {
        m_controls.lblLogHint->hide();
        return;
    }
    m_controls.lblLogHint->setText(m_seams.connection.ServiceConnection()
                                       ? u"还没有上传记录。点击“上传”备份今天的数据。"_s
                                       : u"没有连接服务器，暂时无法显示上传记录。"_s);
    m_controls.lblLogHint->show();
}

// Needs an open connection and does not test for one; ShowUploadStatus calls it only after its own
// test.
QDateTime TMainForm::GetServerTime()
{
    return TClientRuleClient(m_seams.connection.ServiceConnection()).GetCurDateTime();
}

// The one test behind the timer, the automatic start, the headline and the exit question, so that
// they agree with each other.
bool TMainForm::IsAutoUploadPending() const
{
    return AutoUploadRule::isPending(m_seams.state.SignInStatus, m_state.AutoCount, m_state.HandCount,
                                     m_state.FGbakTime);
}
