#pragma once

#include <QString>

#include <cstdint>

// An exclusive lock on a file, for as long as the object holds it: no other
// holder, in this process or another, gets it meanwhile. The kernel lets go
// of it when the process dies, however it dies; programs the holder starts
// do not inherit it.
class FileLock
{
public:
    enum class Outcome {
        Acquired,
        // Another holder has it.
        HeldElsewhere,
        // The lock file cannot be made or opened; errorString() says why.
        Unavailable,
    };

    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    Outcome tryLock();
    void unlock();

    const QString &path() const { return m_path; }
    const QString &errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    // A file descriptor, or a Windows HANDLE; -1 when not held.
    std::intptr_t m_handle = -1;
};
