/*
 * Reads the environment variables that describe the running service and turns them into addresses
 * and folders; an unset variable reads as an empty string, which address() passes on.
 */
#include "windows/LinuxStandin.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace LinuxStandin {

QString address()
{
    return qEnvironmentVariable("ZLKW_STANDIN");
}

QString httpBase()
{
    return qEnvironmentVariable("ZLKW_STANDIN_HTTP");
}

QStringList storedArchives(const QString &account)
{
    // QDir::Time alone puts the newest first; Reversed turns that into oldest first.
    return QDir(qEnvironmentVariable("ZLKW_STANDIN_DATA") + u"/archives/"_s + account)
        .entryList(QDir::Files, QDir::Time | QDir::Reversed);
}

QString archivePath(const QString &account, const QString &archive)
{
    return qEnvironmentVariable("ZLKW_STANDIN_DATA") + u"/archives/"_s + account + u'/' + archive;
}

QString downloadDirectory()
{
    return qEnvironmentVariable("ZLKW_STANDIN_DATA") + u"/down"_s;
}

QString outputDirectory()
{
    const QString directory = qEnvironmentVariable("ZLKW_WINE_OUTPUT");
    QDir().mkpath(directory);
    return directory;
}

} // namespace LinuxStandin
