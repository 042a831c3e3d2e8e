/*
 * Turns the upload job's calls into changes to the main window's controls and tray icon.
 * showJobPanel swaps the main panel for the job panel, the step and text calls update it, and
 * endJob swaps them back and sets the tray to idle. The controls are held by reference, so they
 * must outlive this object and exist before the first call.
 */
#include "app/MainFormJobView.h"

#include "app/SvgArt.h"
#include "app/TrayIcon.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <utility>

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

MainFormJobView::MainFormJobView(TMainFormControls &controls, std::function<void()> reloadUploadLog)
    : m_controls(controls)
    , m_reloadUploadLog(std::move(reloadUploadLog))
{
}

void MainFormJobView::showJobPanel()
{
    m_controls.sPanelBackUp->show();
    m_controls.sProgressBar1->setRange(0, ProgressMaximum);
    m_controls.sProgressBar1->setValue(0);
    m_controls.sPanelMain->hide();
}

void MainFormJobView::stepProgress()
{
    // From 0 the bar goes to 10, 20 and 26. QProgressBar ignores a value beyond its range, so
    // without the minimum a third step to 30 would leave it at 20.
    m_controls.sProgressBar1->setValue(std::min(m_controls.sProgressBar1->value() + ProgressStep, ProgressMaximum));
}

void MainFormJobView::fillProgress()
{
    m_controls.sProgressBar1->setValue(ProgressMaximum);
}

void MainFormJobView::setInfo(const QString &text)
{
    m_controls.lblInfo->setText(text);
}

void MainFormJobView::setDescription(const QString &text)
{
    m_controls.lblDescription->setText(text);
}

void MainFormJobView::balloon(const QString &text)
{
    m_controls.TrayIcon1->showBalloon(text);
}

void MainFormJobView::breathe()
{
    // Lets the window repaint during a job; click and timer handlers can also run inside this
    // call.
    QCoreApplication::processEvents();
}

void MainFormJobView::pause(int milliseconds)
{
    // A nested event loop instead of a sleep, so painting, timers and clicks go on while the
    // caller waits.
    QEventLoop wait;
    QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
    wait.exec();
}

void MainFormJobView::setBusy(bool busy)
{
    m_controls.TrayIcon1->animate(trayFrames(busy ? u"busy"_s : u"idle"_s), busy ? 500 : 1000);
}

void MainFormJobView::reloadUploadLog()
{
    m_reloadUploadLog();
}

void MainFormJobView::setHeadline(const std::optional<QString> &title, const QString &message)
{
    // Without a title the previous one stays; the message is replaced either way.
    if (title)
        m_controls.sLabelBackupTitle->setText(*title);
    m_controls.sLabelBackupMsg->setText(message);
}

// The window has no log of its own: the program's standard error, which
// the desktop session keeps (on Windows, the debugger output).
void MainFormJobView::log(const QString &line)
{
    qInfo().noquote() << line;
}

void MainFormJobView::endJob()
{
    m_controls.lblDescription->clear();
    m_controls.sPanelBackUp->hide();
    m_controls.sPanelMain->show();
    setBusy(false);
}
