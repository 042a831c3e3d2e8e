#pragma once

#include <QString>
#include <QStringList>

class AppMessageBox;
struct ProgramState;

// What a start, and every job before it needs the service, does about a
// backup lock on the shop's database: one this program took and a killed
// job left is released at once, whether the service can be reached or
// not (the tills' changes pile up in the delta file all the while); one
// it cannot release is an alarm to the owner; one that somebody else has
// held for hours is told to the owner once a day, and left alone.
class BackupLockCheck
{
public:
    struct Place
    {
        // The client's program file: its zlkw.ini and the host's System.ini.
        QString programFile;
        // The work folder, with its lock record.
        QString backDir;
        QString database;
        // nbackup of the Firebird installation; empty when none was found.
        QString nbackup;
    };

    BackupLockCheck(Place place, AppMessageBox &messages);

    // Lines for the log. told: when the owner was last told of what stays,
    // updated when told; a check that comes by every few minutes tells of
    // a lock it cannot release once an hour. Leaves everything to a job
    // that is running (it holds the work folder).
    QStringList run(ProgramState &told);
    // The same for the job that holds the work folder, which tells of a
    // lock it cannot release whenever it meets one.
    QStringList runHoldingTheFolder(ProgramState &told);

    static constexpr int AlarmAgainAfterSeconds = 3600;

private:
    QStringList check(ProgramState &told, bool alarmAlways);

    Place m_place;
    AppMessageBox &m_messages;
};
