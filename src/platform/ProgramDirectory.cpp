#include "platform/ProgramDirectory.h"

#include <QDir>
#include <QFileInfo>

// In the system's own notation: the host system's locations are joined to
// it, and a Windows shop reads them as C:\...\Data\SHOP.FDB.
QString ProgramDirectory::pathOf(const QString &programFile)
{
    return QDir::toNativeSeparators(QFileInfo(programFile).absolutePath()) + QDir::separator();
}

QString ProgramDirectory::file(const QString &directory, const QString &name)
{
    if (QFileInfo::exists(directory + name))
        return directory + name;
    const QStringList entries = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return directory + entry;
    }
    return directory + name;
}
