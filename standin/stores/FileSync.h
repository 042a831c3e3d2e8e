#pragma once

#include <QString>

class QFile;

// Forcing written bytes to the disk, so that a stored archive survives a
// crash right after the service reported it stored.
namespace FileSync {

// False when the system refused.
bool syncFile(QFile &file);
// Makes a rename in the directory durable.
bool syncDirectory(const QString &path);

} // namespace FileSync
