/*
 * Keeps the lock's path and releases a held lock on destruction.
 */
#include "platform/FileLock.h"

#include <utility>

FileLock::FileLock(QString path)
    : m_path(std::move(path))
{
}

FileLock::~FileLock()
{
    unlock();
}
