#include "platform/FileLock.h"

#include <QDir>

#include <windows.h>

// LockFileEx on a handle of our own: the lock belongs to that handle, and
// Windows lets go of it when the handle closes, also when the process dies.
// The handle is not inheritable, so programs started meanwhile (a restarted
// client, a Firebird tool) never hold it on.

namespace {

HANDLE handleOf(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

FileLock::Outcome FileLock::tryLock()
{
    unlock();
    const std::wstring name = QDir::toNativeSeparators(m_path).toStdWString();
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = qt_error_string(static_cast<int>(::GetLastError()));
        return Outcome::Unavailable;
    }
    m_handle = reinterpret_cast<std::intptr_t>(file);
    OVERLAPPED start{};
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start))
        return Outcome::Acquired;
    const DWORD error = ::GetLastError();
    unlock();
    if (error == ERROR_LOCK_VIOLATION)
        return Outcome::HeldElsewhere;
    m_error = qt_error_string(static_cast<int>(error));
    return Outcome::Unavailable;
}

void FileLock::unlock()
{
    if (m_handle != -1) {
        ::CloseHandle(handleOf(m_handle));
        m_handle = -1;
    }
}
