// The upload job's two starters; the window as the job sees it is
// MainFormJobView.
#include "app/TMainForm.h"

#include "common/Exception.h"
#include "platform/AppMessageBox.h"
#include "platform/Clock.h"
#include "platform/ProgramControl.h"

#include "settings/TAppInfo.h"

#include "service/TConnectionModule.h"

#include "backup/AutoUploadRule.h"
#include "backup/FirebirdTools.h"

#include "app/TrayIcon.h"

#include <QScopeGuard>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Takes the instance named in the settings and derives the paths of the three tools from its
// directory. Without that directory the program is told to end, and the return keeps the empty
// optional from being read.
void TMainForm::FindFirebird()
{
    const std::optional<QString> instance
        = FirebirdTools::instanceDirectory(TAppInfo(m_seams.programFile).FirebirdInstance());
    if (!instance) {
        m_seams.messages.information(u"此计算机未安装Firebird"_s);
        m_seams.program.terminate();
        return;
    }
    m_state.Gfix = FirebirdTools::gfix(*instance);
    m_state.Gbak = FirebirdTools::gbak(*instance);
    m_state.Nbackup = FirebirdTools::nbackup(*instance);
}

// Makes a new UploadJob on each call, so the confirmation and the upload of one click run on two
// different objects.
UploadJob TMainForm::Job()
{
    return UploadJob({m_state, m_jobView, m_seams.messages, m_seams.program, m_seams.connection, m_seams.state,
                      m_seams.programFile});
}

bool TMainForm::RunUpload(const QString &uploadType)
{
    return Job().RunUpload(uploadType);
}

void TMainForm::bbtnBackUpClick()
{
    const auto closing = qScopeGuard([this] { EndStart(); });
    Job().ReleaseRecordedLock();

    bool asked = false;
    if (m_seams.clock.now().date() == m_state.CurService) {
        if (!Job().ConfirmManualUpload())
            return;
        asked = true;
    }
    if (!JoinService())
        return;
    // The sign-in brought the service's counts: the day may have been used
    // up elsewhere since those the question was asked with.
    if (asked ? Job().RefuseWhenTheDayIsUsedUp() : !Job().ConfirmManualUpload())
        return;
    m_controls.tsbtnBackUp->setEnabled(false);
    try {
        RunUpload(UploadJob::ManualType);
    } catch (const Exception &) {
        m_seams.messages.information(u"备份出错！"_s);
    }
}

void TMainForm::StartAutomaticUpload()
{
    const auto closing = qScopeGuard([this] { EndStart(); });

    // Pending is tested again after the sign-in, because that has just renewed SignInStatus and
    // both counts.
    if (!JoinService() || !IsAutoUploadPending())
        return;
    m_controls.tsbtnBackUp->setEnabled(false);
    m_controls.TrayIcon1->showBalloon(u"自动备份已开始"_s);
    try {
        RunUpload(UploadJob::AutomaticType);
    } catch (const Exception &) {
        // EndStart does the same, but not until information() has returned.
        m_controls.tsbtnBackUp->setEnabled(true);
        m_seams.messages.information(u"备份出错！"_s);
    }
}

// Both starters end alike on every way out: the connection they signed in
// with is closed and the upload button is enabled again.
void TMainForm::EndStart()
{
    CloseServiceConnection();
    m_controls.tsbtnBackUp->setEnabled(true);
}
