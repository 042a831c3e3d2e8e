#include "PrivateFiles.h"

#include <QDir>
#include <QFile>

namespace {

constexpr QFileDevice::Permissions OwnerFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions OwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool restrict(const QString &path, QFileDevice::Permissions permissions)
{
    // Only the owner's own bits count; Qt reports the user's bits beside them.
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if ((QFile::permissions(path) & owner) == permissions)
        return true;
    return QFile::setPermissions(path, permissions);
}

} // namespace

namespace PrivateFiles {

bool makeDirectory(const QString &path)
{
    return QDir().mkpath(path) &&restrict(path, OwnerFolder);
}

bool makeFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerFile) && !file.exists())
        return false;
    file.close();
    return restrict(path, OwnerFile);
}

} // namespace PrivateFiles
