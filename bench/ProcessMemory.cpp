/*
 * Each reading opens /proc/PID/status anew, finds the line that starts with the key and returns
 * its number, or -1 if the file does not open or holds no such line. Writing 5 to clear_refs
 * lowers VmHWM to the present VmRSS, so a later peak covers only what came after.
 */
#include "ProcessMemory.h"

#include <QFile>

namespace {

QString procFile(std::int64_t pid, const char *name)
{
    const QString process = pid == 0 ? QStringLiteral("self") : QString::number(pid);
    return QStringLiteral("/proc/") + process + u'/' + QLatin1StringView(name);
}

std::int64_t statusValue(std::int64_t pid, const QByteArray &key)
{
    QFile status(procFile(pid, "status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmRSS:    5120 kB" loses its key and outer blanks, leaving "5120 kB", whose first word
        // gives 5120.
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

namespace ProcessMemory {

std::int64_t residentKb(std::int64_t pid)
{
    return statusValue(pid, "VmRSS:");
}

std::int64_t peakResidentKb(std::int64_t pid)
{
    return statusValue(pid, "VmHWM:");
}

void resetPeak(std::int64_t pid)
{
    QFile clearRefs(procFile(pid, "clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

} // namespace ProcessMemory
