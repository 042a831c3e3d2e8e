#pragma once

#include <QString>

// A location the host system wrote, as a path of this machine. The host
// system is a Windows program: a backslash in its locations separates
// directories, also where this machine writes a slash.
namespace HostPath {

QString toLocal(const QString &hostLocation);

// Whether a location without a drive letter names a file from this
// machine's root rather than from the program's directory.
bool isRootedWithoutDrive(const QString &hostLocation);

} // namespace HostPath
