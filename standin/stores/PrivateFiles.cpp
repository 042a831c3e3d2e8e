/*
 * Creates folders and files, then sets owner-only permissions explicitly, because entries that
 * already exist keep their old mode.
 */
#include "stores/PrivateFiles.h"

#include <QDir>
#include <QFile>

namespace {

constexpr QFileDevice::Permissions OwnerFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions OwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

namespace PrivateFiles {

bool makeDirectory(const QString &path)
{
    return QDir().mkpath(path) && QFile::setPermissions(path, OwnerFolder);
}

bool makeFile(const QString &path)
{
    QFile file(path);
    // NewOnly fails if another process creates the file first; the second exists() accepts that
    // case.
    if (!file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerFile) && !file.exists())
        return false;
    file.close();
    return QFile::setPermissions(path, OwnerFile);
}

} // namespace PrivateFiles
