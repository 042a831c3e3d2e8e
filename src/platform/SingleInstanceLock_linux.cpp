#include "SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

// A flock on a file named after the guard in the user's runtime directory.
// O_CLOEXEC keeps a restarted instance from inheriting the lock.

SingleInstanceLock::SingleInstanceLock(const QString &name)
    : m_lockFile(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QDir::separator() + name
                 + QStringLiteral(".lock"))
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    release();
}

bool SingleInstanceLock::tryAcquire()
{
    release();
    const QByteArray path = QFile::encodeName(m_lockFile);
    m_handle = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_handle < 0)
        return true;
    if (::flock(m_handle, LOCK_EX | LOCK_NB) == 0)
        return true;
    const bool heldElsewhere = errno == EWOULDBLOCK;
    release();
    return !heldElsewhere;
}

void SingleInstanceLock::release()
{
    if (m_handle >= 0) {
        ::close(m_handle);
        m_handle = -1;
    }
}
