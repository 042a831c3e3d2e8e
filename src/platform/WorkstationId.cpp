/*
 * An empty machine id makes current() answer with the host name.
 */
#include "platform/WorkstationId.h"

#include <QSysInfo>

QString WorkstationId::current()
{
    const QByteArray id = QSysInfo::machineUniqueId();
    return id.isEmpty() ? QSysInfo::machineHostName() : QString::fromLatin1(id);
}
