#include "platform/AutoStartEntry.h"

#include <QDir>
#include <QSettings>

using namespace Qt::StringLiterals;

// The Run key's value named after the program. The machine-wide key
// starts the program for whoever signs in to the shop's server; where this
// user may not write it, the user's own key starts it at least for them.

namespace {

const QString MachineRunKey = u"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s;
const QString UserRunKey = u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s;

// Quoted, so that a directory name with a blank cannot be read as a
// shorter program followed by arguments.
QString commandOf(const QString &programPath)
{
    return u'"' + QDir::toNativeSeparators(programPath) + u'"';
}

bool write(const QString &key, const QString &programName, const QString &programPath, bool enabled)
{
    QSettings run(key, QSettings::NativeFormat);
    if (enabled)
        run.setValue(programName, commandOf(programPath));
    else
        run.remove(programName);
    run.sync();
    return run.status() == QSettings::NoError;
}

bool holds(const QString &key, const QString &programName)
{
    return QSettings(key, QSettings::NativeFormat).contains(programName);
}

} // namespace

QString AutoStartEntry::entryFile(const QString &programName)
{
    return (holds(UserRunKey, programName) ? UserRunKey : MachineRunKey) + u'\\' + programName;
}

bool AutoStartEntry::isSet(const QString &programName)
{
    return holds(MachineRunKey, programName) || holds(UserRunKey, programName);
}

void AutoStartEntry::set(const QString &programName, const QString &programPath, bool enabled)
{
    if (enabled) {
        if (!write(MachineRunKey, programName, programPath, true))
            write(UserRunKey, programName, programPath, true);
        return;
    }
    write(MachineRunKey, programName, programPath, false);
    write(UserRunKey, programName, programPath, false);
}
