#include "FirebirdTools.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString withSeparator(const QString &directory)
{
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

bool hasTools(const QString &instance)
{
    for (const QString &tool : {FirebirdTools::gfix(instance), FirebirdTools::gbak(instance)}) {
        const QFileInfo file(tool);
        if (!file.isFile() || !file.isExecutable())
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> FirebirdTools::instanceDirectory(const QString &configured)
{
    for (const QString &candidate : {configured, qEnvironmentVariable("FIREBIRD"), u"/opt/firebird/"_s, u"/usr/"_s}) {
        if (!candidate.isEmpty() && hasTools(withSeparator(candidate)))
            return withSeparator(candidate);
    }
    return std::nullopt;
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
