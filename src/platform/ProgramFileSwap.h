#pragma once

#include <QString>

// Puts aNewFile in the place of the program file aProgramFile, which may be
// running. The old program is kept as aBackupFile (replacing an older
// backup). aProgramFile names a whole program, old or new, at every moment
// on Linux, and at every moment but between two renames on Windows, where
// a running program can only be renamed. When this throws Exception,
// aProgramFile is as it was and aNewFile is gone; on Linux aBackupFile too.
void swapProgramFile(const QString &aProgramFile, const QString &aNewFile, const QString &aBackupFile);
