#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

class QMenu;

// The notification-area icon: its animation, menu and balloons. The last
// balloon's text is kept so that it can be read back; on a desktop without
// a notification area the icon simply stays invisible.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(QObject *parent = nullptr);

    // False on a desktop without a notification area, where the icon
    // cannot be seen.
    static bool isAvailable();

    void setMenu(QMenu *menu);
    void setToolTip(const QString &text);
    void show();
    void showBalloon(const QString &text);
    // Cycles through frames every interval; replaces any running animation.
    void animate(const QList<QIcon> &frames, int intervalMs);

    // What the owner was last told and how fast the icon turns: the tests'
    // window on what a notification area shows.
    const QString &lastBalloon() const { return m_lastBalloon; }
    int animationInterval() const { return m_animation.interval(); }

Q_SIGNALS:
    void doubleClicked();

private:
    void nextFrame();

    QSystemTrayIcon m_icon;
    QTimer m_animation;
    QList<QIcon> m_frames;
    qsizetype m_frame = 0;
    QString m_lastBalloon;
};
