// The tray icon, hiding and showing, and the two ways out: the close box
// only puts the window away, the exit command asks first.
#include "app/TMainForm.h"

#include "platform/AppMessageBox.h"
#include "platform/ProgramControl.h"

#include "app/SvgArt.h"
#include "app/TrayIcon.h"

#include <QCloseEvent>
#include <QMenu>

using namespace Qt::StringLiterals;

// The menu's first entry and a double click share tsbtnHideClick, which is how a hidden window
// comes back. The menu and the icon are children of the window and are destroyed with it.
void TMainForm::CreateTray()
{
    m_controls.pm1 = new QMenu(this);
    m_controls.pm1->addAction(u"显示/隐藏(&G)"_s, this, &TMainForm::tsbtnHideClick);
    m_controls.pm1->addAction(u"退出(&X)"_s, this, &TMainForm::tsbtnCloseClick);
    m_controls.TrayIcon1 = new TrayIcon(this);
    m_controls.TrayIcon1->setMenu(m_controls.pm1);
    m_controls.TrayIcon1->setToolTip(u"琥珀岗哨--数据保险柜"_s);
    m_jobView.setBusy(false);
    m_controls.TrayIcon1->show();
    connect(m_controls.TrayIcon1, &TrayIcon::doubleClicked, this, &TMainForm::tsbtnHideClick);
}

void TMainForm::tsbtnHideClick()
{
    // Qt reports a minimized window as visible, so both tests are needed. Without the second, a
    // window that PutAway had minimized would be put away again instead of restored.
    if (isVisible() && !isMinimized()) {
        PutAway();
        return;
    }
    showNormal();
    activateWindow();
}

void TMainForm::tmrHideTimer()
{
    // Makes the timer fire once; left running, it would put the window away again after each
    // interval.
    m_controls.tmrHide.stop();
    PutAway();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // An accepted event would let Qt close the window; ignoring it leaves PutAway to decide what
    // happens.
    event->ignore();
    PutAway();
}

void TMainForm::PutAway()
{
    if (TrayIcon::isAvailable())
        hide();
    else
        showMinimized();
}

void TMainForm::tsbtnCloseClick()
{
    // While an automatic upload is pending, the question opens with its time, so the user sees
    // what exiting would skip. No is the default button.
    const QString question = IsAutoUploadPending() ? m_state.FGbakTime + u"自动上传操作还没开始 您真的要退出程序吗？"_s
                                                   : u"您真的要退出琥珀岗哨程序吗？"_s;
    if (!m_seams.messages.question(question, AppMessageBox::DefaultButton::No))
        return;
    hide();
    m_seams.program.terminate();
}
