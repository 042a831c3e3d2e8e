#pragma once

#include <QString>

// Values the program entry settles before the main window exists and that
// the rest of the program reads.
struct ProgramState
{
    // The program's directory with a trailing separator.
    QString AppPath;
    // The host database file that passed the local-database test.
    QString LocalDataBaseFile;
    // -1 until a sign-in succeeded; then the status the service returned.
    int SignInStatus = -1;
};
