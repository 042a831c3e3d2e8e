#include "platform/ToolLifetime.h"

#include <QProcess>

#include <windows.h>
// tlhelp32.h takes its types from windows.h.
#include <tlhelp32.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A process opened to be ended, with the time it was created.
struct Opened
{
    DWORD id = 0;
    HANDLE handle = nullptr;
    ULONGLONG created = 0;
};

ULONGLONG creationTime(HANDLE process)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (::GetProcessTimes(process, &created, &exited, &kernel, &user) == 0)
        return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Every running process with its parent's id.
std::vector<std::pair<DWORD, DWORD>> processesWithParents()
{
    std::vector<std::pair<DWORD, DWORD>> found;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more != 0; more = ::Process32NextW(snapshot, &entry))
        found.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
    ::CloseHandle(snapshot);
    return found;
}

} // namespace

void ToolLifetime::endWithParent(QProcess &)
{
}

// Windows keeps a process's parent id after the parent has ended, and
// reuses ids: a process counts as a descendant only if it was created
// after the parent it names. Each is held open from before it is checked
// until it is ended, so that its id stays its own meanwhile.
void ToolLifetime::endWithChildren(QProcess &process)
{
    const auto tool = static_cast<DWORD>(process.processId());
    if (tool == 0)
        return;
    std::vector<Opened> tree;
    const DWORD access = PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION;
    if (const HANDLE handle = ::OpenProcess(access, FALSE, tool); handle != nullptr)
        tree.push_back({tool, handle, creationTime(handle)});
    const std::vector<std::pair<DWORD, DWORD>> processes = processesWithParents();
    for (std::size_t parent = 0; parent < tree.size(); ++parent) {
        for (const auto &[id, parentId] : processes) {
            if (parentId != tree[parent].id || id == tool)
                continue;
            const bool known = std::any_of(tree.begin(), tree.end(), [id](const Opened &m) { return m.id == id; });
            if (known)
                continue;
            const HANDLE handle = ::OpenProcess(access, FALSE, id);
            if (handle == nullptr)
                continue;
            const ULONGLONG created = creationTime(handle);
            if (created != 0 && created >= tree[parent].created)
                tree.push_back({id, handle, created});
            else
                ::CloseHandle(handle);
        }
    }
    // The tool first, so that it starts nothing more.
    for (const Opened &member : tree) {
        ::TerminateProcess(member.handle, 1);
        ::CloseHandle(member.handle);
    }
    if (tree.empty())
        process.kill();
}
