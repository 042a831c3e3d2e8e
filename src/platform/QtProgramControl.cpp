#include "QtProgramControl.h"

#include "SingleInstanceLock.h"

#include <QDir>
#include <QProcess>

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
