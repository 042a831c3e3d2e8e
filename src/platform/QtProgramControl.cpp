#include "QtProgramControl.h"

#include "SingleInstanceLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <utility>

QtProgramControl::QtProgramControl(SingleInstanceLock &instanceLock, QString programFile)
    : m_instanceLock(instanceLock)
    , m_programFile(std::move(programFile))
{
}

void QtProgramControl::terminate()
{
    m_terminating = true;
    QCoreApplication::exit(0);
}

void QtProgramControl::restart()
{
    terminate();
    // The new instance takes the lock at once; this one only winds down.
    m_instanceLock.release();
    QProcess::startDetached(m_programFile, {}, QDir::currentPath());
}
