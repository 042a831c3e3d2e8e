/*
 * Lists the directories where a Firebird installation may lie on Linux and builds the paths of its
 * tools. Each instance path from candidates() ends in a slash, and gfix(), gbak() and nbackup()
 * depend on it, since they append "bin/..." directly.
 */
#include "backup/FirebirdTools.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString withSeparator(const QString &directory)
{
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

bool isDirectory(const QString &directory)
{
    return !directory.isEmpty() && QFileInfo(directory).isDir();
}

} // namespace

// /usr/ is on every machine, so it counts only with the tools in it.
QList<FirebirdTools::Candidate> FirebirdTools::candidates(const QString &configured)
{
    QList<Candidate> found;
    // An unset FIREBIRD reads as an empty string and drops out below; the configured directory
    // stays first.
    for (const QString &directory : {configured, qEnvironmentVariable("FIREBIRD"), u"/opt/firebird/"_s}) {
        if (!directory.isEmpty())
            found.append({withSeparator(directory), isDirectory(directory)});
    }
    found.append({u"/usr/"_s, false});
    return found;
}

QStringList FirebirdTools::placesOf(const QString &tool)
{
    return {tool};
}

QString FirebirdTools::gfix(const QString &instance)
{
    return instance + u"bin/gfix"_s;
}

QString FirebirdTools::gbak(const QString &instance)
{
    return instance + u"bin/gbak"_s;
}

QString FirebirdTools::nbackup(const QString &instance)
{
    const QString tool = instance + u"bin/nbackup"_s;
    return QFileInfo(tool).isExecutable() ? tool : QString();
}
