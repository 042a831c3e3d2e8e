#include "platform/DetachedProcess.h"

#include <windows.h>

bool DetachedProcess::end(qint64 processId)
{
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    // ERROR_INVALID_PARAMETER means that no process has this id, so it counts as ended.
    if (process == nullptr)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = ::TerminateProcess(process, 1) != 0 || ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::WaitForSingleObject(process, 5000);
    ::CloseHandle(process);
    return ended;
}

bool DetachedProcess::running(qint64 processId)
{
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    // No such process; one that this program may not open runs all the same.
    if (process == nullptr)
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}
