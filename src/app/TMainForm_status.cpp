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

void TMainForm::LoadUploadLog()
{
    DbxConnection *connection = m_seams.connection.ServiceConnection();
    if (!connection)
        return;
    TLogRuleClient log(connection);
    {
        // Painted again on every way out: a damaged packet or a lost
        // connection must not leave the grid blank until the next refresh.
        DBGridEh1->setUpdatesEnabled(false);
        const auto painting = qScopeGuard([this] { DBGridEh1->setUpdatesEnabled(true); });
        const std::optional<QByteArray> packet = log.GetVByUserName(LoginName);
        log.GetTodayUploadTimes(LoginName, AutoCount, HandCount);
        cdsLog->setTable(MemTable::fromPacket(packet.value_or(QByteArray())));
    }

    // The service sends the log newest first.
    const bool any = cdsLog->rowCount() > 0;
    const QString clientName = any ? cdsLog->displayText(0, u"F_CLIENTNAME"_s) : QString();
    sLabelClientName->setText(clientName.isEmpty() ? u"未更新姓名"_s : clientName);
    sLabelToDayCount->setText(QString::number(AutoCount + HandCount) + u"次"_s);
    LastSendDate = any ? cdsLog->displayText(0, u"F_DATE"_s) : QString();
    ShowLogHint();
}

void TMainForm::ShowUploadStatus()
{
    ShowLogHint();
    if (!m_seams.connection.ServiceConnection()) {
        sLabelToDayCount->setText(u"未和服务器更新"_s);
        sLabelBackupTitle->setText(u"无法连接服务器！请检查网络。"_s);
        sLabelBackupMsg->clear();
        bbtnJoinService->show();
        tmrJoinService.start();
        TrayIcon1->showBalloon(u"没有和服务器创建连接！请检查本地网络。"_s);
        return;
    }
    bbtnJoinService->hide();
    tmrJoinService.stop();
    const QDateTime serviceTime = GetServerTime();
    CurService = serviceTime.date();
    const UploadStatusText text = UploadStatusText::compose(LastSendDate, serviceTime, m_seams.clock.now().date(),
                                                            FGbakTime, IsAutoUploadPending());
    sLabelBackupTitle->setText(text.title);
    sLabelBackupMsg->setText(text.message);
    if (text.clockWarning)
        m_seams.messages.information(*text.clockWarning);
}

void TMainForm::ShowLogHint()
{
    if (cdsLog->rowCount() > 0) {
        lblLogHint->hide();
        return;
    }
    lblLogHint->setText(m_seams.connection.ServiceConnection() ? u"还没有上传记录。点击“上传”备份今天的数据。"_s
                                                               : u"没有连接服务器，暂时无法显示上传记录。"_s);
    lblLogHint->show();
}

QDateTime TMainForm::GetServerTime()
{
    return TClientRuleClient(m_seams.connection.ServiceConnection()).GetCurDateTime();
}

bool TMainForm::IsAutoUploadPending() const
{
    return AutoUploadRule::isPending(m_seams.state.SignInStatus, AutoCount, HandCount, FGbakTime);
}
