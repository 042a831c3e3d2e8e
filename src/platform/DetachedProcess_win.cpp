/*
 * Terminates a process by its id and waits up to five seconds for its exit.
 */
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
