#include "platform/SingleInstanceLock.h"

#include <windows.h>

// The named mutex of the session: a second CreateMutexW of the same name
// opens the first one's and says so with ERROR_ALREADY_EXISTS, or, when the
// holder's security does not let this process open it (an elevated
// instance, another user's), fails with ERROR_ACCESS_DENIED: held as well.
// Windows closes the handle, and with the last one the mutex, when the
// process dies.

struct SingleInstanceLock::Holder
{
    HANDLE mutex = nullptr;
};

SingleInstanceLock::SingleInstanceLock(const QString &name)
    : m_location(name)
    , m_holder(std::make_unique<Holder>())
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    release();
}

bool SingleInstanceLock::tryAcquire()
{
    release();
    const std::wstring name = m_location.toStdWString();
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr)
        return ::GetLastError() != ERROR_ACCESS_DENIED;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return false;
    }
    m_holder->mutex = mutex;
    return true;
}

void SingleInstanceLock::release()
{
    if (m_holder->mutex != nullptr) {
        ::CloseHandle(m_holder->mutex);
        m_holder->mutex = nullptr;
    }
}
