#include "ProcessMemory.h"

#include <QFile>

namespace {

std::int64_t statusValue(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

namespace ProcessMemory {

std::int64_t residentKb()
{
    return statusValue("VmRSS:");
}

std::int64_t peakResidentKb()
{
    return statusValue("VmHWM:");
}

void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

} // namespace ProcessMemory
