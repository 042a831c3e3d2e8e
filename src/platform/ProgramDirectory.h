#pragma once

#include <QString>

// Files next to the program. The host system comes from Windows, where file
// names ignore case: "System.ini" and "system.ini" are one file there, and
// are treated as one here.
class ProgramDirectory
{
public:
    // The directory of programFile with a trailing separator.
    static QString pathOf(const QString &programFile);
    // directory + the name of an existing entry that matches name without
    // regard to case, or directory + name when there is none.
    static QString file(const QString &directory, const QString &name);
};
