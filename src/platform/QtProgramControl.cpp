#include "platform/QtProgramControl.h"

#include "platform/DetachedProcess.h"
#include "platform/SingleInstanceLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>

#include <utility>

QtProgramControl::QtProgramControl(SingleInstanceLock &instanceLock, QString programFile,
                                   std::chrono::milliseconds handOverWatch)
    : m_instanceLock(instanceLock)
    , m_programFile(std::move(programFile))
    , m_handOverWatch(handOverWatch)
{
}

int QtProgramControl::exec()
{
    return m_terminating ? 0 : m_mainLoop.exec();
}

void QtProgramControl::terminate()
{
    m_terminating = true;
    m_mainLoop.exit(0);
}

void QtProgramControl::restart()
{
    terminate();
    // The new instance takes the lock at once; this one only winds down.
    m_instanceLock.release();
    QProcess::startDetached(m_programFile, {}, QDir::currentPath());
}

namespace {

constexpr unsigned long PollInterval = 50;

// Until the new program has reported, or has ended without a report.
bool reported(const QString &reportFile, qint64 processId, std::chrono::milliseconds bound)
{
    for (QDeadlineTimer deadline(bound); !deadline.hasExpired(); QThread::msleep(PollInterval)) {
        if (QFileInfo(reportFile).size() > 0)
            return true;
        if (!DetachedProcess::running(processId))
            return QFileInfo(reportFile).size() > 0;
    }
    return false;
}

// A new version that reports and crashes a moment later would crash at
// every start after this one.
bool runsOn(qint64 processId, std::chrono::milliseconds watch)
{
    for (QDeadlineTimer deadline(watch); !deadline.hasExpired(); QThread::msleep(PollInterval)) {
        if (!DetachedProcess::running(processId))
            return false;
    }
    return DetachedProcess::running(processId);
}

} // namespace

// The wait blocks the window: nothing of this instance (an automatic upload,
// say) may start while the new one may already be at work.
bool QtProgramControl::handOver(std::chrono::milliseconds bound)
{
    QTemporaryFile report(QDir::temp().filePath(QStringLiteral("zlkw-start-XXXXXX")));
    if (!report.open())
        return false;
    m_instanceLock.release();
    qint64 processId = 0;
    if (QProcess::startDetached(m_programFile, {StartReportOption, report.fileName()}, QDir::currentPath(),
                                &processId)) {
        if (reported(report.fileName(), processId, bound) && runsOn(processId, m_handOverWatch)) {
            terminate();
            return true;
        }
        DetachedProcess::end(processId);
    }
    // The guard goes with the ended process; on Windows a moment later.
    for (QDeadlineTimer deadline(5000); !m_instanceLock.tryAcquire() && !deadline.hasExpired();)
        QThread::msleep(PollInterval);
    return false;
}
