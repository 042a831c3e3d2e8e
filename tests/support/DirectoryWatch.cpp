/*
 * Ties a folder watcher and a single-shot timer to one action: each folder change and a first
 * queued look test the condition, the timer skips that test, and both paths meet in act(), which
 * lets the action run once.
 */
#include "support/DirectoryWatch.h"

#include <QEventLoop>

#include <utility>

DirectoryWatch::DirectoryWatch(const QString &directory, std::function<bool()> condition, std::function<void()> action,
                               std::chrono::milliseconds bound)
    : m_condition(std::move(condition))
    , m_action(std::move(action))
{
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_bound, [this] { look(); });
    m_watcher.addPath(directory);
    m_bound.setSingleShot(true);
    QObject::connect(&m_bound, &QTimer::timeout, &m_bound, [this] { act(); });
    m_bound.start(bound);
    // What happened before the watch began: looked at once the loop runs.
    QTimer::singleShot(0, &m_bound, [this] { look(); });
}

bool DirectoryWatch::waitUntil(const QString &directory, const std::function<bool()> &condition,
                               std::chrono::milliseconds bound)
{
    QEventLoop loop;
    const DirectoryWatch watch(
        directory, condition, [&loop] { loop.quit(); }, bound);
    loop.exec();
    // Asked afresh, because the loop quits in the same way when the condition holds and when the
    // bound has passed.
    return condition();
}

void DirectoryWatch::look()
{
    if (m_condition())
        act();
}

void DirectoryWatch::act()
{
    // The watcher stays connected after the action has run, so later folder changes can still lead
    // here.
    if (m_done)
        return;
    m_done = true;
    m_bound.stop();
    m_action();
}
