#pragma once

#include <QString>

// A location the host system wrote, as a path of this machine. The host
// system is a Windows program: a backslash in its locations separates
// directories, also where this machine writes a slash.
namespace HostPath {

QString toLocal(const QString &hostLocation);

} // namespace HostPath
