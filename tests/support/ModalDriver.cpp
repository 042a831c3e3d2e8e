/*
 * Polls with a timer until a modal window is visible, then runs the given action on it once.
 */
#include "support/ModalDriver.h"

#include <QApplication>
#include <QTimer>

void whenModalShown(std::function<void(QWidget *)> action)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, action = std::move(action)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // The timer is stopped before the action runs, because an action that enters another event
        // loop would otherwise let it fire again.
        poll->stop();
        poll->deleteLater();
        action(modal);
    });
    poll->start();
}
