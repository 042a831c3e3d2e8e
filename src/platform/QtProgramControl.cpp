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

QtProgramControl::QtProgramControl(SingleInstanceLock &instanceLock, QString programFile)
    : m_instanceLock(instanceLock)
    , m_programFile(std::move(programFile))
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
        for (QDeadlineTimer deadline(bound); !deadline.hasExpired(); QThread::msleep(50)) {
            if (QFileInfo(report.fileName()).size() > 0) {
                terminate();
                return true;
            }
        }
        DetachedProcess::end(processId);
    }
    // The guard goes with the ended process; on Windows a moment later.
    for (QDeadlineTimer deadline(5000); !m_instanceLock.tryAcquire() && !deadline.hasExpired();)
        QThread::msleep(50);
    return false;
}
