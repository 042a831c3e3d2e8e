#include "platform/DetachedProcess.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>

// The process is not our child (startDetached forks twice), so it cannot
// be waited for. A zombie that its reaper has not collected yet holds
// nothing any more.
bool DetachedProcess::running(qint64 processId)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line[state] != 'Z' && line[state] != 'X';
}

bool DetachedProcess::end(qint64 processId)
{
    if (::kill(static_cast<pid_t>(processId), SIGKILL) != 0 && running(processId))
        return false;
    for (QDeadlineTimer deadline(5000); running(processId) && !deadline.hasExpired();)
        QThread::msleep(20);
    return !running(processId);
}
