#pragma once

#include <QString>

#include <memory>

// The named single-instance guard. The first instance holds it until it
// ends; the system lets go of it when the process dies, however it dies.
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

    // Where the guard lives: a lock file on Linux, the mutex's name on Windows.
    const QString &location() const { return m_location; }

private:
    struct Holder;

    QString m_location;
    std::unique_ptr<Holder> m_holder;
};
