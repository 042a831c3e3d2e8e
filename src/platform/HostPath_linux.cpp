#include "HostPath.h"

QString HostPath::toLocal(const QString &hostLocation)
{
    QString local = hostLocation;
    return local.replace(QLatin1Char('\\'), QLatin1Char('/'));
}
