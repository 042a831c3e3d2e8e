/*
 * Wraps Qt's system tray icon and turns it with a timer. animate() stores the frames and starts
 * the timer, whose timeouts step through them in nextFrame(). Of the icon's activations, only a
 * double click is passed on, as the doubleClicked signal.
 */
#include "app/TrayIcon.h"

#include "app/ZLKWApplication.h"

#include <QMenu>

using namespace Qt::StringLiterals;

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
{
    connect(&m_animation, &QTimer::timeout, this, &TrayIcon::nextFrame);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT doubleClicked();
    });
}

bool TrayIcon::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setMenu(QMenu *menu)
{
    m_icon.setContextMenu(menu);
}

void TrayIcon::setToolTip(const QString &text)
{
    m_icon.setToolTip(text);
}

void TrayIcon::show()
{
    m_icon.show();
}

void TrayIcon::showBalloon(const QString &text)
{
    // Stored before the support test, so lastBalloon() also reports a text the desktop could not
    // show.
    m_lastBalloon = text;
    if (QSystemTrayIcon::supportsMessages())
        m_icon.showMessage(ZLKWApplication::Title, text, QSystemTrayIcon::Information);
}

void TrayIcon::animate(const QList<QIcon> &frames, int intervalMs)
{
    m_animation.stop();
    m_frames = frames;
    m_frame = 0;
    // The first frame appears at once instead of after the first interval.
    if (!m_frames.isEmpty())
        m_icon.setIcon(m_frames.front());
    m_animation.start(intervalMs);
}

void TrayIcon::nextFrame()
{
    // Also guards the remainder below against a division by zero. With three frames the index runs
    // 0, 1, 2, 0.
    if (m_frames.isEmpty())
        return;
    m_frame = (m_frame + 1) % m_frames.size();
    m_icon.setIcon(m_frames[m_frame]);
}
