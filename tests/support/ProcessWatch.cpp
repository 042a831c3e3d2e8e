#include "support/ProcessWatch.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

constexpr int Patience = 10'000;

// A zombie's command line is empty: it names nothing.
QList<pid_t> processesNaming(const QString &path)
{
    const QByteArray needle = QFile::encodeName(path);
    QList<pid_t> named;
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile commandLine(u"/proc/"_s + pid + u"/cmdline"_s);
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(needle))
            named << pid.toInt();
    }
    return named;
}

// A pidfd turns readable when its process ends, reaped or not.
bool endsBy(pid_t pid, const QDeadlineTimer &deadline)
{
    // By its system call: Debian 12's glibc declares pidfd_open without C linkage for C++.
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (process < 0)
        return errno == ESRCH;
    pollfd ended{process, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&ended, 1, static_cast<int>(deadline.remainingTime()));
    } while (ready < 0 && errno == EINTR);
    ::close(process);
    return ready > 0;
}

} // namespace

bool ProcessWatch::noProcessNamesWithin(const QString &path)
{
    const QDeadlineTimer deadline(Patience);
    // Looked at again once those have ended: one of them may have started another.
    for (QList<pid_t> named = processesNaming(path); !named.isEmpty(); named = processesNaming(path)) {
        for (const pid_t pid : named) {
            if (!endsBy(pid, deadline))
                return false;
        }
    }
    return true;
}

bool ProcessWatch::goneWithin(const QString &pid)
{
    return endsBy(pid.toInt(), QDeadlineTimer(Patience));
}
