/*
 * Clears the group's and others' permission bits and leaves the owner's as they were.
 */
#include "platform/OwnerOnlyFile.h"

#include <QFile>

bool OwnerOnlyFile::restrict(const QString &path)
{
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    // A missing file, or one without such bits, is not touched.
    if (!QFile::exists(path) || !(permissions & others))
        return false;
    return QFile::setPermissions(path, permissions & ~others);
}
