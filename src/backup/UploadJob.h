#pragma once

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>

#include <cstdint>

class AppMessageBox;
class BackupLockCheck;
class FileLock;
class LiveSnapshot;
class WorkFolder;
class ProgramControl;
class TConnectionModule;
class UploadJobView;
struct ProgramState;
struct UploadState;

// The upload job: a snapshot of the host database, a 7z archive of it, the
// size test against the account's limit, the upload of the record with the
// archive, and the clean-up on every way out. The same code runs behind the
// window's two starters and behind `zlkw-tool upload`.
class UploadJob
{
public:
    struct Seams
    {
        UploadState &state;
        UploadJobView &view;
        AppMessageBox &messages;
        ProgramControl &program;
        TConnectionModule &connection;
        ProgramState &programState;
        QString programFile;
    };

    // What the stages leave for the job.
    struct Values
    {
        QString Remark;
        QString PackedExt;
        QString ToolMessage;
        // The database's modification time, as the snapshot copied it.
        QDateTime DataBaseTime;
    };

    explicit UploadJob(Seams seams);

    // True when the service stored the upload. An exception is left to the starter.
    bool RunUpload(const QString &uploadType);
    // The question before an upload by hand; false when it is refused or
    // answered No.
    bool ConfirmManualUpload();
    // Tells the owner and is true when today's uploads are used up.
    bool RefuseWhenTheDayIsUsedUp();
    void DeleteWorkFiles();
    // At the program's start and before a job asks the service for
    // anything: releases the database's backup lock that a job killed
    // while it held it left behind, unless a job is running, and tells the
    // owner of one that stays.
    void ReleaseRecordedLock();

    // The stages, each run by RunUpload.
    bool BackUpDataBase(Values &values);
    void CompressBackUp(bool checkDataBase, Values &values);

    static QString GetLocalIP();
    static std::int64_t FileSizeOf(const QString &path);
    // Megabytes of a byte count, four decimals, scaled by 10 000; a half
    // rounds to even.
    static std::int64_t MegabytesOf(std::int64_t bytes);
    // The size test: the archive's megabytes, rounded as above, at most the
    // account's limit (a currency value).
    static bool WithinLimit(std::int64_t archiveBytes, std::int64_t limit);

    static const QString ManualType;
    static const QString AutomaticType;
    // The snapshot's copy of the database in the work folder.
    static const QString WorkCopyName;
    // The work folder's note of a backup lock taken and not yet released.
    static const QString LockRecordName;

private:
    bool Admit(FileLock &lock);
    void RemoveLeftovers();
    WorkFolder workFolder() const;
    // The Firebird tools' environment: the host system's database account.
    QProcessEnvironment toolEnvironment() const;
    LiveSnapshot liveSnapshot(const WorkFolder &folder) const;
    BackupLockCheck lockCheck() const;
    // False when the copy is not to be backed up: gfix found damage, or
    // could not check it; the owner has been told which.
    bool Validate(const QProcessEnvironment &tools, Values &values);
    void BackUpCopy(const QProcessEnvironment &tools, Values &values);
    bool Upload(const QString &uploadType, const Values &values, const QString &accountName, std::int64_t megabytes);
    void Announce(const QString &text);
    QString BaseName() const;
    QString BackupFile() const;
    // The database file's own name: the archive's entry and its file name.
    QString EntryName() const;
    bool FetchLibrary(const QString &libraryFile, Values &values);

    Seams m_seams;
};
