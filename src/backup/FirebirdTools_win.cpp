#include "FirebirdTools.h"

#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

// Firebird 3 and later keep their tools in the instance's root, 2.5 in its
// bin\ folder. The installer records the instance in the registry's 32-bit
// view for a 32-bit Firebird and in the 64-bit one for a 64-bit Firebird;
// either serves, since the tools run as programs of their own.

namespace {

const QString InstancesKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Firebird Project\\Firebird Server\\Instances"_s;

QString withSeparator(const QString &directory)
{
    return directory.endsWith(u'\\') || directory.endsWith(u'/') ? directory : directory + u'\\';
}

QString tool(const QString &instance, const QString &name)
{
    const QString inRoot = instance + name;
    return QFileInfo(inRoot).isFile() ? inRoot : instance + u"bin\\"_s + name;
}

bool hasTools(const QString &instance)
{
    return QFileInfo(FirebirdTools::gfix(instance)).isFile() && QFileInfo(FirebirdTools::gbak(instance)).isFile();
}

QString registeredInstance(QSettings::Format view)
{
    return QSettings(InstancesKey, view).value(u"DefaultInstance"_s).toString();
}

} // namespace

std::optional<QString> FirebirdTools::instanceDirectory(const QString &configured)
{
    for (const QString &candidate : {configured, registeredInstance(QSettings::Registry32Format),
                                     registeredInstance(QSettings::Registry64Format)}) {
        if (!candidate.isEmpty() && hasTools(withSeparator(candidate)))
            return withSeparator(candidate);
    }
    return std::nullopt;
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
