// The upload job's two starters, and the window as the job's view: the
// job panel, the progress bar and the tray animation.
#include "app/TMainForm.h"

#include "common/Exception.h"
#include "platform/AppMessageBox.h"
#include "platform/Clock.h"
#include "platform/ProgramControl.h"

#include "settings/TAppInfo.h"

#include "service/TConnectionModule.h"

#include "backup/AutoUploadRule.h"
#include "backup/FirebirdTools.h"

#include "app/SvgArt.h"
#include "app/TrayIcon.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int ProgressMaximum = 26;
// The progress bar's own step; three steps pass the maximum, and the bar
// then simply shows full.
constexpr int ProgressStep = 10;

QList<QIcon> trayFrames(const QString &kind)
{
    QList<QIcon> frames;
    for (int frame = 1; frame <= 4; ++frame)
        frames.append(SvgArt::icon(u":/icons/tray-%1-%2.svg"_s.arg(kind).arg(frame)));
    return frames;
}

} // namespace

void TMainForm::FindFirebird()
{
    const std::optional<QString> instance
        = FirebirdTools::instanceDirectory(TAppInfo(m_seams.programFile).FirebirdInstance());
    if (!instance) {
        m_seams.messages.information(u"此计算机未安装Firebird"_s);
        m_seams.program.terminate();
        return;
    }
    Gfix = FirebirdTools::gfix(*instance);
    Gbak = FirebirdTools::gbak(*instance);
    Nbackup = FirebirdTools::nbackup(*instance);
}

UploadJob TMainForm::Job()
{
    return UploadJob(
        {*this, *this, m_seams.messages, m_seams.program, m_seams.connection, m_seams.state, m_seams.programFile});
}

bool TMainForm::RunUpload(const QString &uploadType)
{
    return Job().RunUpload(uploadType);
}

void TMainForm::bbtnBackUpClick()
{
    const auto closing = qScopeGuard([this] { EndStart(); });

    bool asked = false;
    if (m_seams.clock.now().date() == CurService) {
        if (!Job().ConfirmManualUpload())
            return;
        asked = true;
    }
    if (!JoinService())
        return;
    if (!asked && !Job().ConfirmManualUpload())
        return;
    tsbtnBackUp->setEnabled(false);
    try {
        RunUpload(UploadJob::ManualType);
    } catch (const Exception &) {
        m_seams.messages.information(u"备份出错！"_s);
    }
}

void TMainForm::StartAutomaticUpload()
{
    const auto closing = qScopeGuard([this] { EndStart(); });

    if (!JoinService() || !IsAutoUploadPending())
        return;
    tsbtnBackUp->setEnabled(false);
    TrayIcon1->showBalloon(u"自动备份已开始"_s);
    try {
        RunUpload(UploadJob::AutomaticType);
    } catch (const Exception &) {
        tsbtnBackUp->setEnabled(true);
        m_seams.messages.information(u"备份出错！"_s);
    }
}

// Both starters end alike on every way out: the connection they signed in
// with is closed and the upload button is enabled again.
void TMainForm::EndStart()
{
    CloseServiceConnection();
    tsbtnBackUp->setEnabled(true);
}

void TMainForm::showJobPanel()
{
    sPanelBackUp->show();
    sProgressBar1->setRange(0, ProgressMaximum);
    sProgressBar1->setValue(0);
    sPanelMain->hide();
}

void TMainForm::stepProgress()
{
    sProgressBar1->setValue(std::min(sProgressBar1->value() + ProgressStep, ProgressMaximum));
}

void TMainForm::fillProgress()
{
    sProgressBar1->setValue(ProgressMaximum);
}

void TMainForm::setInfo(const QString &text)
{
    lblInfo->setText(text);
}

void TMainForm::setDescription(const QString &text)
{
    lblDescription->setText(text);
}

void TMainForm::balloon(const QString &text)
{
    TrayIcon1->showBalloon(text);
}

void TMainForm::breathe()
{
    QCoreApplication::processEvents();
}

void TMainForm::pause(int milliseconds)
{
    QEventLoop wait;
    QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
    wait.exec();
}

void TMainForm::setBusy(bool busy)
{
    TrayIcon1->animate(trayFrames(busy ? u"busy"_s : u"idle"_s), busy ? 500 : 1000);
}

void TMainForm::reloadUploadLog()
{
    LoadUploadLog();
}

void TMainForm::setHeadline(const std::optional<QString> &title, const QString &message)
{
    if (title)
        sLabelBackupTitle->setText(*title);
    sLabelBackupMsg->setText(message);
}

// The window has no log of its own: the program's standard error, which
// the desktop session keeps (on Windows, the debugger output).
void TMainForm::log(const QString &line)
{
    qInfo().noquote() << line;
}

void TMainForm::endJob()
{
    lblDescription->clear();
    sPanelBackUp->hide();
    sPanelMain->show();
    setBusy(false);
}
