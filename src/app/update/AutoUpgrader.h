#pragma once

#include "app/update/UpdateProbation.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>

class AppMessageBox;
class CheckedSaveFile;
class ProgramControl;
class TAppInfo;
struct UpdateInformation;

// The update check of the main window: reads the vendor's update
// information file, and when it lists a newer version asks, downloads the
// new program into the file it becomes while checking its size and
// SHA-256, puts it in the place of the running one (keeping the old one
// beside it) and hands over to it. Nothing changes unless every step
// succeeds: a new program that does not report that it is up (a library
// it needs is missing, it crashes at its start) or ends soon after is
// ended, and the old one goes back in its place, by renaming alone, and
// runs on. Until the new one has lasted, an UpdateProbation record lets a
// later start put the old one back too.
//
// A download is trusted only by a SHA-256 that cannot have been changed on
// the way: one pinned in the settings, or the information file's when it
// came over HTTPS. Without either no upgrade is offered.
class AutoUpgrader
{
public:
    struct Settings
    {
        QUrl InformationUrl;
        QString CurrentVersion;
        // Empty when none is pinned.
        QByteArray PinnedSha256;
        // How long the information file and the program may keep silent,
        // and take in all.
        std::chrono::milliseconds ProbeTimeout;
        std::chrono::milliseconds DownloadTimeout;
        std::chrono::milliseconds LookupDeadline;
        std::chrono::milliseconds DownloadDeadline;
        QString ProgramFile;
        // How long the new program may take to report that it is up: a
        // first start of a new file may wait for the virus scanner.
        std::chrono::milliseconds StartDeadline = std::chrono::seconds(60);

        static Settings of(const TAppInfo &anAppInfo, const QString &aProgramFile);
    };

    enum class Outcome {
        // The information file's host could not be reached: nothing is said.
        Unreachable,
        UpToDate,
        // A newer version is listed but cannot be verified: nothing is said.
        Unverifiable,
        Declined,
        // The user was told why.
        Failed,
        // The new program is up, and this instance ends.
        Upgraded,
    };

    AutoUpgrader(AppMessageBox &aMessages, ProgramControl &aProgram, Settings aSettings);

    Outcome CheckForUpdate();

    static QString AskText(const UpdateInformation &anUpdate, const QString &aCurrentVersion);
    static inline const QString NoInformationText = QStringLiteral("没有找到升级信息文件，无法检查新版本。");
    static inline const QString ConnectionLostText = QStringLiteral("与升级服务器的连接中断，程序没有升级。");
    static inline const QString HostUnreachableText = QStringLiteral("无法连接升级服务器，程序没有升级。");
    static inline const QString FileLostText = QStringLiteral("升级服务器上找不到新版本的程序文件，程序没有升级。");
    static inline const QString VerificationFailedText = QStringLiteral("下载的升级文件校验失败，程序没有升级。");
    static inline const QString InstallFailedText = QStringLiteral("新版本无法替换原程序，程序没有升级。");
    static inline const QString StartFailedText = QStringLiteral("新版本未能启动，已换回原来的程序，程序没有升级。");
    // The old program could not be put back; aKeptFile: where it is kept
    // still, or empty when it is nowhere.
    static QString RestoreFailedText(const QString &aKeptFile);

    static QString NewFileOf(const QString &aProgramFile);
    static QString BackupFileOf(const QString &aProgramFile);
    // Where a new program that did not start goes while the old one moves back.
    static QString FailedFileOf(const QString &aProgramFile);
    // The UpdateProbation record of an update not yet proved.
    static QString ProbationFileOf(const QString &aProgramFile);

private:
    Outcome Fail(const QString &aText);
    QByteArray ExpectedSha256(const UpdateInformation &anUpdate) const;
    Outcome Install(const UpdateInformation &anUpdate, const QByteArray &anExpectedSha256);
    // Into the new program's file as it arrives; a failure is reported.
    bool Download(const UpdateInformation &anUpdate, const QByteArray &anExpectedSha256, CheckedSaveFile &aTarget);
    Outcome HandOver(const UpdateInformation &anUpdate, const UpdateProbation::Fingerprint &aKept);

    AppMessageBox &FMessages;
    ProgramControl &FProgram;
    Settings FSettings;
};
