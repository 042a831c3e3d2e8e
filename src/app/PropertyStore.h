#pragma once

#include <QString>

// Keeps a window's chosen property between runs in "GridIni/<Form>.ini"
// under the program directory (the last customer name shown, so that a
// start without the service still shows whose data this is).
class PropertyStore
{
public:
    PropertyStore(const QString &appPath, const QString &storageName);

    QString read(const QString &component, const QString &property) const;
    // Failures are ignored: losing a remembered caption is no error.
    void write(const QString &component, const QString &property, const QString &value) const;

private:
    QString m_file;
};
