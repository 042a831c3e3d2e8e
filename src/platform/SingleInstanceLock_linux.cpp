#include "FileLock.h"
#include "SingleInstanceLock.h"

#include <QDir>
#include <QStandardPaths>

// A lock on a file named after the guard in the user's runtime directory.

SingleInstanceLock::SingleInstanceLock(const QString &name)
    : m_lockFile(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QDir::separator() + name
                 + QStringLiteral(".lock"))
    , m_lock(std::make_unique<FileLock>(m_lockFile))
{
}

SingleInstanceLock::~SingleInstanceLock() = default;

bool SingleInstanceLock::tryAcquire()
{
    return m_lock->tryLock() != FileLock::Outcome::HeldElsewhere;
}

void SingleInstanceLock::release()
{
    m_lock->unlock();
}
