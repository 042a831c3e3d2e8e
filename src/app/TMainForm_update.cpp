// Each time the window becomes visible: the update check, and the first
// time the hide timer.
#include "app/TMainForm.h"

#include "common/NetworkWaits.h"

#include "settings/TAppInfo.h"

#include "app/update/AutoUpgrader.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Ten seconds after the window first appears, not after it was made:
    // filling it in may take longer than that on a slow line.
    if (!m_hideArmed) {
        m_hideArmed = true;
        m_controls.tmrHide.start();
    }
    // After the window is on screen, not inside the show: the check waits
    // on the network with an event loop of its own.
    QTimer::singleShot(0, this, &TMainForm::FormShow);
}

void TMainForm::FormShow()
{
    // Never in the middle of a job or a call to the service: an upgrade
    // restarts the program. The automatic upload in turn waits for the check.
    if (m_checkingForUpdate || !m_controls.tsbtnBackUp->isEnabled() || !isVisible() || NetworkWaits::active())
        return;
    const QScopedValueRollback checking(m_checkingForUpdate, true);
    // The download lets clicks through; nothing it could meet is started.
    const auto starters
        = {static_cast<QWidget *>(m_controls.tsbtnBackUp), static_cast<QWidget *>(m_controls.tsbtnSetUp),
           static_cast<QWidget *>(m_controls.bbtnJoinService)};
    for (QWidget *starter : starters)
        starter->setEnabled(false);
    const auto enable = qScopeGuard([&starters] {
        for (QWidget *starter : starters)
            starter->setEnabled(true);
    });
    AutoUpgrader(m_seams.messages, m_seams.program,
                 AutoUpgrader::Settings::of(TAppInfo(m_seams.programFile), m_seams.programFile))
        .CheckForUpdate();
}
