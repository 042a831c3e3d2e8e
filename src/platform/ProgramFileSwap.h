#pragma once

#include <QString>

// Puts aNewFile in the place of the program file aProgramFile, which may be
// running. The old program is kept as aBackupFile (replacing an older
// backup) before its name goes to the new one, so that it is never lost:
// aProgramFile names a whole program, old or new, at every moment on Linux,
// and at every moment but between two renames on Windows, where a running
// program can only be renamed. When this throws Exception, aProgramFile is
// as it was and aNewFile is gone; aBackupFile holds what it held, or the
// old program.
void swapProgramFile(const QString &aProgramFile, const QString &aNewFile, const QString &aBackupFile);

// Puts the kept program aBackupFile back in the place of aProgramFile (a
// new program that did not start, which may still be running from it), by
// names alone: a failed update may have filled the disk, and this needs no
// room on it. aBackupFile stays as a second name of the program where the
// file system has them; aAsideFile is a free name beside them used on the
// way (on Windows the new program moves there, and stays there while it
// runs). When this throws Exception, naming the file and the cause,
// aProgramFile is as it was.
void restoreProgramFile(const QString &aProgramFile, const QString &aBackupFile, const QString &aAsideFile);
