#include "platform/AutoStartEntry.h"

#include "common/Exception.h"
#include "platform/CheckedSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

// An XDG autostart entry, $XDG_CONFIG_HOME/autostart/<program>.desktop.

namespace {

// Exec quoting of freedesktop.org desktop entries: the argument in double
// quotes with '"', '`', '$' and '\' escaped, then '\' escaped once more
// because the whole value is a string value.
QString execValue(const QString &programPath)
{
    QString quoted;
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', u"\\\\"_s);
    return u'"' + quoted + u'"';
}

} // namespace

QString AutoStartEntry::entryFile(const QString &programName)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/"_s + programName
        + u".desktop"_s;
}

bool AutoStartEntry::isSet(const QString &programName)
{
    return QFileInfo::exists(entryFile(programName));
}

void AutoStartEntry::set(const QString &programName, const QString &programPath, bool enabled)
{
    const QString file = entryFile(programName);
    if (!enabled) {
        QFile::remove(file);
        return;
    }
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return;
    const QString text = u"[Desktop Entry]\n"
                         u"Type=Application\n"
                         u"Name=琥珀岗哨--数据保险柜\n"
                         u"Exec="_s
        + execValue(programPath) + u"\nX-GNOME-Autostart-enabled=true\n"_s;
    try {
        CheckedSaveFile::save(file, text.toUtf8());
    } catch (const Exception &) {
        // As a folder that cannot be made: the entry stays as it was.
    }
}
