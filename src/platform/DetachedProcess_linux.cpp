#include "platform/DetachedProcess.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>

namespace {

// The process is not our child (startDetached forks twice), so it cannot
// be waited for. A zombie that its reaper has not collected yet holds
// nothing any more.
bool running(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line[state] != 'Z' && line[state] != 'X';
}

} // namespace

bool DetachedProcess::end(qint64 processId)
{
    const auto pid = static_cast<pid_t>(processId);
    if (::kill(pid, SIGKILL) != 0 && running(pid))
        return false;
    for (QDeadlineTimer deadline(5000); running(pid) && !deadline.hasExpired();)
        QThread::msleep(20);
    return !running(pid);
}
