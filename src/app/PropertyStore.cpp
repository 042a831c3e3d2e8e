/*
 * Builds a new IniFile for each read or write, so no value is cached here between calls.
 */
#include "app/PropertyStore.h"

#include "common/Exception.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

// appPath must end in a slash, because the folder name is appended directly to it.
PropertyStore::PropertyStore(const QString &appPath, const QString &storageName)
    : m_file(appPath + u"GridIni/"_s + storageName + u".ini"_s)
{
}

QString PropertyStore::read(const QString &component, const QString &property) const
{
    return IniFile(m_file).readString(component, property);
}

void PropertyStore::write(const QString &component, const QString &property, const QString &value) const
{
    try {
        // Creates the folder before the first write.
        QDir().mkpath(QFileInfo(m_file).absolutePath());
        IniFile(m_file).writeString(component, property, value);
    } catch (const Exception &) {
    }
}
