#pragma once

#include <QString>

// Whether the file system of a folder takes a file name, by its length:
// asked before hours of work, not found out at the end.
namespace FileNameLimit {

// The most a name may take in `folder`, in the units fits() counts: bytes
// of the file system's encoding on Linux, UTF-16 units on Windows.
qsizetype maximum(const QString &folder);
bool fits(const QString &folder, const QString &fileName);

} // namespace FileNameLimit
