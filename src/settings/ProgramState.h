#pragma once

#include <QDate>
#include <QDateTime>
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
    // The day the owner was last told of a backup lock somebody else holds,
    // and when of one of ours that could not be released (UTC): told again
    // the next day, and the next hour.
    QDate ForeignLockToldOn;
    QDateTime LockAlarmShownAt;
};
