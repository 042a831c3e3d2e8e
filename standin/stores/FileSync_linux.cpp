/*
 * Flushes Qt's buffer before fsync, which covers only what the kernel already holds; a folder is
 * opened read-only just to be synced.
 */
#include "stores/FileSync.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace FileSync {

bool syncFile(QFile &file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

bool syncDirectory(const QString &path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

} // namespace FileSync
