#pragma once

#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

// What a program does on its own in a folder (a file it makes, renames or
// removes), told by the file system as it happens rather than looked for
// at intervals. The bound only keeps a broken program from hanging a test.
class DirectoryWatch
{
public:
    // Calls `action` once: as soon as `condition` holds, looked at now and
    // after each change in `directory`, or when `bound` has passed. Needs
    // an event loop to run, the caller's or one the code under test runs.
    DirectoryWatch(const QString &directory, std::function<bool()> condition, std::function<void()> action,
                   std::chrono::milliseconds bound);
    DirectoryWatch(const DirectoryWatch &) = delete;
    DirectoryWatch &operator=(const DirectoryWatch &) = delete;

    // Runs an event loop until `condition` holds; false when `bound` passed first.
    static bool waitUntil(const QString &directory, const std::function<bool()> &condition,
                          std::chrono::milliseconds bound);

private:
    void look();
    void act();

    std::function<bool()> m_condition;
    std::function<void()> m_action;
    QFileSystemWatcher m_watcher;
    QTimer m_bound;
    bool m_done = false;
};
