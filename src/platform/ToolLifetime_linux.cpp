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
    });
}
