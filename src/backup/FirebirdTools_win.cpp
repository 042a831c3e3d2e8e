#include "backup/FirebirdTools.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

// Firebird 3 and later keep their tools in the instance's root, 2.5 in its
// bin\ folder. The installer records the instance in the registry's 32-bit
// view for a 32-bit Firebird and in the 64-bit one for a 64-bit Firebird;
// either serves, since the tools run as programs of their own.

namespace {

const QString InstancesKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Firebird Project\\Firebird Server\\Instances"_s;
const QString ToolsFolder = u"bin\\"_s;

QString withSeparator(const QString &directory)
{
    return directory.endsWith(u'\\') || directory.endsWith(u'/') ? directory : directory + u'\\';
}

QString tool(const QString &instance, const QString &name)
{
    const QString inRoot = instance + name;
    return QFileInfo(inRoot).isFile() ? inRoot : instance + ToolsFolder + name;
}

QString registeredInstance(QSettings::Format view)
{
    return QSettings(InstancesKey, view).value(u"DefaultInstance"_s).toString();
}

} // namespace

// The registry entry alone says Firebird is installed.
QList<FirebirdTools::Candidate> FirebirdTools::candidates(const QString &configured)
{
    QList<Candidate> found;
    if (!configured.isEmpty())
        found.append({withSeparator(configured), QFileInfo(configured).isDir()});
    for (const QSettings::Format view : {QSettings::Registry32Format, QSettings::Registry64Format}) {
        const QString registered = registeredInstance(view);
        if (!registered.isEmpty())
            found.append({withSeparator(registered), true});
    }
    return found;
}

QStringList FirebirdTools::placesOf(const QString &tool)
{
    const QString native = QDir::toNativeSeparators(tool);
    const qsizetype nameStart = native.lastIndexOf(u'\\') + 1;
    const QString folder = native.left(nameStart);
    const QString name = native.mid(nameStart);
    if (!folder.endsWith(u'\\' + ToolsFolder, Qt::CaseInsensitive))
        return {native, folder + ToolsFolder + name};
    return {folder.chopped(ToolsFolder.size()) + name, native};
}

QString FirebirdTools::gfix(const QString &instance)
{
    return tool(instance, u"gfix.exe"_s);
}

QString FirebirdTools::gbak(const QString &instance)
{
    return tool(instance, u"gbak.exe"_s);
}

QString FirebirdTools::nbackup(const QString &instance)
{
    const QString nbackup = tool(instance, u"nbackup.exe"_s);
    return QFileInfo(nbackup).isFile() ? nbackup : QString();
}
