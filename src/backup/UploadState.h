#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// What the upload job and the status display share: the settings taken
// in, today's counts as the service reported them, and the job's files.
// The main window holds one; a program without a window holds its own.
struct UploadState
{
    QString LoginName;
    QString FGbakTime;
    bool IsCheckDataBase = false;
    // The newest upload as the log shows it; empty while the log is empty.
    QString LastSendDate;
    int AutoCount = 0;
    int HandCount = 0;
    // The service's date at the last refresh.
    QDate CurService;

    // The host database's file name split at its dots, last part first.
    QStringList objectNames;
    QString BackDir;
    QString FBackUpDBPath;
    // The packed archive's path, a .7z file; the name is the original
    // design's and kept on purpose.
    QString FDBRarPath;
    // The Firebird tools, empty when no installation was found; Nbackup
    // also when the installation has none.
    QString Gfix;
    QString Gbak;
    QString Nbackup;
};
