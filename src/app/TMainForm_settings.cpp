// The settings taken into the window, the settings button, and the timer
// of the automatic upload.
#include "app/TMainForm.h"

#include "common/NetworkWaits.h"
#include "platform/AppMessageBox.h"
#include "platform/Clock.h"
#include "platform/ProgramControl.h"

#include "settings/TAppInfo.h"

#include "backup/AutoUploadRule.h"
#include "backup/SplitFileName.h"

#include "app/dialogs/TSetUpForm.h"
#include "app/dialogs/TimeEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Copies the settings into m_state, where the timer, the log and the status texts read them. The
// database path comes from ProgramState instead; if it is empty the program is told to end, and
// the title and the labels stay unset.
void TMainForm::LoadSettings()
{
    const TAppInfo settings(m_seams.programFile);
    m_state.FGbakTime = settings.GbakTime();
    m_state.IsCheckDataBase = settings.IsCheckDB();
    QString version;
    settings.GetVersion(version);
    m_state.LoginName = settings.LoginName();
    if (m_seams.state.LocalDataBaseFile.isEmpty()) {
        m_seams.messages.information(u"请把程序放进翎舟软件安装目录内！\r并检查【System.ini】文件有没设置数据库路径"_s);
        m_seams.program.terminate();
        return;
    }
    setWindowTitle(u"琥珀岗哨--数据保险柜 版本(R):"_s + version);
    m_state.objectNames = SplitFileName(m_seams.state.LocalDataBaseFile);
    m_controls.sLabelPath->setText(u"文件路径:"_s + m_seams.state.LocalDataBaseFile);
    m_controls.sLabelAutoTime->setText(m_state.FGbakTime.isEmpty() ? u"未设置"_s
                                                                   : u"自动备份时间:"_s + m_state.FGbakTime);
}

// Takes over the dialog's values without reading the settings again. Cancelling leaves m_state as
// it was.
void TMainForm::tsbtnSetUpClick()
{
    TSetUpForm dialog(m_seams.messages, m_seams.program, m_seams.programFile);
    dialog.FIsFristLoad = true;
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A new login needs the restart because m_state.LoginName is filled by LoadSettings and is not
    // updated here.
    if (dialog.edtUserName->text() != dialog.OLDUserName || dialog.edtPassword->text() != dialog.OLDPassword) {
        m_seams.messages.information(u"配置成功重启琥珀岗哨生效"_s);
        m_seams.program.restart();
    }
    // The timer reads FGbakTime at each tick, so a new time counts from the next tick on without a
    // restart.
    if (dialog.cxTimeEditTime->text() != m_state.FGbakTime) {
        m_state.FGbakTime = dialog.cxTimeEditTime->text();
        m_controls.sLabelAutoTime->setText(u"自动备份时间:"_s + m_state.FGbakTime);
    }
    m_state.IsCheckDataBase = dialog.chkCheck->isChecked();
    m_seams.messages.information(u"配置生效！"_s);
}

void TMainForm::tmrAutoBuckUpTimer()
{
    // A lock a killed job left grows its delta until it is released,
    // whether or not the service can be reached.
    if (m_controls.tsbtnBackUp->isEnabled())
        Job().ReleaseRecordedLock();
    const QDateTime now = m_seams.clock.now();
    if (AutoUploadRule::isNewDay(now, m_state.CurService)) {
        m_state.AutoCount = 0;
        m_state.HandCount = 0;
    }
    if (!IsAutoUploadPending() || !AutoUploadRule::isDue(now, m_state.FGbakTime) || !m_controls.tsbtnBackUp->isEnabled()
        || m_checkingForUpdate || NetworkWaits::active())
        return;
    StartAutomaticUpload();
}
