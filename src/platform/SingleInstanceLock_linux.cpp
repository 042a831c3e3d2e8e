/*
 * Holds the guard as a FileLock for as long as the object lives.
 */
#include "platform/SingleInstanceLock.h"

#include "platform/FileLock.h"

#include <QDir>
#include <QStandardPaths>

// A lock on a file named after the guard in the user's runtime directory.

struct SingleInstanceLock::Holder
{
    explicit Holder(const QString &file)
        : lock(file)
    {
    }
    FileLock lock;
};

// m_location is declared before m_holder, so the path is complete when Holder receives it.
SingleInstanceLock::SingleInstanceLock(const QString &name)
    : m_location(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QDir::separator() + name
                 + QStringLiteral(".lock"))
    , m_holder(std::make_unique<Holder>(m_location))
{
}

SingleInstanceLock::~SingleInstanceLock() = default;

bool SingleInstanceLock::tryAcquire()
{
    // Failing to lock for another reason still counts as success.
    return m_holder->lock.tryLock() != FileLock::Outcome::HeldElsewhere;
}

void SingleInstanceLock::release()
{
    m_holder->lock.unlock();
}
