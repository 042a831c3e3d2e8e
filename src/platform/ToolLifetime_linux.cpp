#include "platform/ToolLifetime.h"

#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

void ToolLifetime::endWithParent(QProcess &process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have gone before the tie was made.
        if (::getppid() != parent)
            ::_exit(127);
        ::setpgid(0, 0);
    });
}

// The group's id is the tool's pid only once the tool has made it (before
// its program runs); the tool itself is signalled directly as well, in
// case the end comes before. Until the process is reaped, its pid is its
// own and no other process's.
void ToolLifetime::endWithChildren(QProcess &process)
{
    const auto tool = static_cast<pid_t>(process.processId());
    if (tool <= 0)
        return;
    ::kill(-tool, SIGKILL);
    ::kill(tool, SIGKILL);
}
