#pragma once

#include <QString>

#include <memory>

class FileLock;

// The named single-instance guard. The first instance holds it until it
// ends; the kernel lets go of it when the process dies, however it dies.
class SingleInstanceLock
{
public:
    explicit SingleInstanceLock(const QString &name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // False only when another instance holds the guard. When the guard cannot
    // be created at all the program runs unguarded, as it does on Windows
    // when the mutex cannot be created.
    bool tryAcquire();
    void release();

    const QString &lockFile() const { return m_lockFile; }

private:
    QString m_lockFile;
    std::unique_ptr<FileLock> m_lock;
};
