#include "ProgramDirectory.h"

#include <QDir>
#include <QFileInfo>

QString ProgramDirectory::pathOf(const QString &programFile)
{
    return QFileInfo(programFile).absolutePath() + QLatin1Char('/');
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
