#pragma once

#include <QString>

// Puts aNewFile in the place of the program file aProgramFile, which may be
// running. The old program is kept as aBackupFile (replacing an older
// backup). At every moment aProgramFile names a whole program, old or new;
// when this throws Exception, aProgramFile and aBackupFile are as they were
// and aNewFile is gone.
void swapProgramFile(const QString &aProgramFile, const QString &aNewFile, const QString &aBackupFile);
