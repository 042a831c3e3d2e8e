#include "platform/FileNameLimit.h"

#include <QFile>

#include <unistd.h>

namespace {

// POSIX's smallest NAME_MAX of any common file system, when the folder
// does not say.
constexpr qsizetype CommonNameMax = 255;

} // namespace

qsizetype FileNameLimit::maximum(const QString &folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<qsizetype>(limit) : CommonNameMax;
}

bool FileNameLimit::fits(const QString &folder, const QString &fileName)
{
    return QFile::encodeName(fileName).size() <= maximum(folder);
}
