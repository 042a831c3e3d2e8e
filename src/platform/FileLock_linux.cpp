#include "platform/FileLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// flock belongs to the open file: O_CLOEXEC keeps a program started
// meanwhile (a restarted client, a Firebird tool) from holding it on.

FileLock::Outcome FileLock::tryLock()
{
    unlock();
    const int descriptor = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Outcome::Unavailable;
    }
    m_handle = descriptor;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return Outcome::Acquired;
    const int error = errno;
    unlock();
    if (error == EWOULDBLOCK)
        return Outcome::HeldElsewhere;
    m_error = QString::fromLocal8Bit(std::strerror(error));
    return Outcome::Unavailable;
}

void FileLock::unlock()
{
    if (m_handle >= 0) {
        ::close(static_cast<int>(m_handle));
        m_handle = -1;
    }
}
