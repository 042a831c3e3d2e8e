#include "platform/HostPath.h"

// The host system's locations are this machine's own: drive letters and
// backslashes are understood as written.
QString HostPath::toLocal(const QString &hostLocation)
{
    return hostLocation;
}

// Without a drive letter the host system's locations are relative to its
// directory, also when they start with a separator.
bool HostPath::isRootedWithoutDrive(const QString &)
{
    return false;
}
