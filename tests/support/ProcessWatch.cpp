#include "support/ProcessWatch.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

constexpr int Patience = 10'000;
constexpr unsigned long Step = 20;

} // namespace

bool ProcessWatch::aProcessNames(const QString &path)
{
    const QByteArray needle = QFile::encodeName(path);
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile commandLine(u"/proc/"_s + pid + u"/cmdline"_s);
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(needle))
            return true;
    }
    return false;
}

bool ProcessWatch::noProcessNamesWithin(const QString &path)
{
    const QDeadlineTimer deadline(Patience);
    while (aProcessNames(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(Step);
    }
    return true;
}

bool ProcessWatch::goneWithin(const QString &pid)
{
    const QDeadlineTimer deadline(Patience);
    for (;;) {
        QFile status(u"/proc/"_s + pid + u"/stat"_s);
        if (!status.open(QIODevice::ReadOnly) || status.readAll().contains(") Z "))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(Step);
    }
}
