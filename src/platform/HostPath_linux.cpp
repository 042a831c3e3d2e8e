#include "platform/HostPath.h"

QString HostPath::toLocal(const QString &hostLocation)
{
    QString local = hostLocation;
    return local.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// No drive letters here: a location starting at the root is absolute.
bool HostPath::isRootedWithoutDrive(const QString &hostLocation)
{
    return hostLocation.startsWith(QLatin1Char('/'));
}
