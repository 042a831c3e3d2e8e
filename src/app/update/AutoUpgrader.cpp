#include "app/update/AutoUpgrader.h"

#include "common/Exception.h"
#include "platform/AppMessageBox.h"
#include "platform/CheckedSaveFile.h"
#include "platform/ProgramControl.h"
#include "platform/ProgramFileSwap.h"

#include "settings/TAppInfo.h"
#include "settings/http/HttpFetch.h"

#include "app/update/UpdateInformation.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

AutoUpgrader::Settings AutoUpgrader::Settings::of(const TAppInfo &anAppInfo, const QString &aProgramFile)
{
    QString version;
    anAppInfo.GetVersion(version);
    // Filled by position: the four time limits share one type, so a swapped pair would still
    // compile. StartDeadline is left at its default of 60 seconds, and an empty hash setting
    // becomes an empty array, which means none is pinned.
    return {QUrl(anAppInfo.DownloadBase() + u"/down/zlkw.inf"_s),
            version,
            QByteArray::fromHex(anAppInfo.UpdateSha256().toLatin1()),
            anAppInfo.NetworkProbeTimeout(),
            anAppInfo.DownloadTimeout(),
            anAppInfo.LookupDeadline(),
            anAppInfo.DownloadDeadline(),
            aProgramFile};
}

AutoUpgrader::AutoUpgrader(AppMessageBox &aMessages, ProgramControl &aProgram, Settings aSettings)
    : FMessages(aMessages)
    , FProgram(aProgram)
    , FSettings(std::move(aSettings))
{
}

QString AutoUpgrader::AskText(const UpdateInformation &anUpdate, const QString &aCurrentVersion)
{
    QString text = u"发现新版本 "_s + anUpdate.Version + u"（当前版本 "_s + aCurrentVersion + u"）。"_s;
    if (!anUpdate.Notes.isEmpty())
        text += u"\r"_s + anUpdate.Notes;
    return text + u"\r是否现在升级？"_s;
}

QString AutoUpgrader::NewFileOf(const QString &aProgramFile)
{
    return aProgramFile + u".new"_s;
}

QString AutoUpgrader::BackupFileOf(const QString &aProgramFile)
{
    return aProgramFile + u".bak"_s;
}

QString AutoUpgrader::FailedFileOf(const QString &aProgramFile)
{
    return aProgramFile + u".failed"_s;
}

QString AutoUpgrader::ProbationFileOf(const QString &aProgramFile)
{
    return aProgramFile + u".probation"_s;
}

QString AutoUpgrader::RestoreFailedText(const QString &aKeptFile)
{
    QString text = u"新版本未能启动，原来的程序也未能换回，请重新安装本程序。"_s;
    if (!aKeptFile.isEmpty())
        text += u"原来的程序保存在 "_s + aKeptFile + u" 中。"_s;
    return text;
}

AutoUpgrader::Outcome AutoUpgrader::CheckForUpdate()
{
    using enum HttpFetchError::Kind;
    QByteArray text;
    try {
        text = HttpFetch(FSettings.ProbeTimeout, FSettings.LookupDeadline)
                   .get(FSettings.InformationUrl.toString(), UpdateInformation::MaxFileBytes);
    } catch (const HttpSecureConnectionError &error) {
        // Reached, but this Windows cannot speak to it: not a passing outage
        // to keep quiet about, but what the owner passes on to support.
        return Fail(NoInformationText + u"\r"_s + error.message());
    } catch (const HttpFetchError &error) {
        if (error.kind() == Unreachable)
            return Outcome::Unreachable;
        return Fail(error.kind() == Lost ? ConnectionLostText : NoInformationText);
    }

    UpdateInformation update;
    try {
        update = UpdateInformation::parse(text, FSettings.InformationUrl);
        if (compareVersions(update.Version, FSettings.CurrentVersion) <= 0)
            return Outcome::UpToDate;
    } catch (const UpdateSizeRefused &error) {
        return Fail(error.message());
    } catch (const Exception &) {
        return Fail(NoInformationText);
    }

    const QByteArray expected = ExpectedSha256(update);
    if (expected.isEmpty())
        return Outcome::Unverifiable;
    if (!FMessages.question(AskText(update, FSettings.CurrentVersion), AppMessageBox::DefaultButton::Yes))
        return Outcome::Declined;
    return Install(update, expected);
}

// An empty result means there is no usable hash. A pin decides alone: when it differs from the
// listed hash, HTTPS does not help.
QByteArray AutoUpgrader::ExpectedSha256(const UpdateInformation &anUpdate) const
{
    // A pinned value that differs belongs to another release: this one is
    // not the one the shop's administrator approved.
    if (!FSettings.PinnedSha256.isEmpty())
        return FSettings.PinnedSha256 == anUpdate.Sha256 ? anUpdate.Sha256 : QByteArray();
    return FSettings.InformationUrl.scheme() == u"https"_s ? anUpdate.Sha256 : QByteArray();
}

AutoUpgrader::Outcome AutoUpgrader::Install(const UpdateInformation &anUpdate, const QByteArray &anExpectedSha256)
{
    const QString program = FSettings.ProgramFile;
    const QString newFile = NewFileOf(program);
    UpdateProbation::Fingerprint kept;
    std::optional<CheckedSaveFile> target;
    try {
        // What must be back in place should the new program fail.
        kept = UpdateProbation::Fingerprint::of(program);
        target.emplace(newFile, QFile::permissions(program));
    } catch (const Exception &error) {
        return Fail(InstallFailedText + u"\r"_s + error.message());
    }
    if (!Download(anUpdate, anExpectedSha256, *target))
        return Outcome::Failed;

    try {
        UpdateProbation::begin(program, anUpdate.Version, {anUpdate.Size, anExpectedSha256}, kept);
        target->commit();
        swapProgramFile(program, newFile, BackupFileOf(program));
    } catch (const Exception &error) {
        UpdateProbation::end(program);
        QFile::remove(newFile);
        return Fail(InstallFailedText + u"\r"_s + error.message());
    }
    return HandOver(anUpdate, kept);
}

bool AutoUpgrader::Download(const UpdateInformation &anUpdate, const QByteArray &anExpectedSha256,
                            CheckedSaveFile &aTarget)
{
    using enum HttpFetchError::Kind;
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    try {
        // Minutes on a slow line: the owner may put the window away, or end
        // the program, meanwhile (the window starts nothing else during it).
        HttpFetch(FSettings.DownloadTimeout, FSettings.DownloadDeadline)
            .allowingUserInput()
            .get(anUpdate.File.toString(), anUpdate.Size + HttpFetch::SizeMargin, [&](const QByteArray &aPiece) {
                // The owner ended the program: the download stops here.
                if (FProgram.isTerminating())
                    throw Exception(u"程序正在退出"_s);
                sha256.addData(aPiece);
                aTarget.append(aPiece);
            });
    } catch (const HttpSecureConnectionError &error) {
        if (!FProgram.isTerminating())
            Fail(HostUnreachableText + u"\r"_s + error.message());
        return false;
    } catch (const HttpFetchError &error) {
        // The owner ended the program during the download: nothing to tell.
        if (FProgram.isTerminating())
            return false;
        switch (error.kind()) {
        case Unreachable:
            Fail(HostUnreachableText);
            return false;
        case Lost:
            Fail(ConnectionLostText);
            return false;
        case NotFound:
        case Refused:
            break;
        case TooLarge:
            Fail(VerificationFailedText);
            return false;
        }
        Fail(FileLostText);
        return false;
    } catch (const Exception &error) {
        if (FProgram.isTerminating())
            return false;
        // The disk took no more of it.
        Fail(InstallFailedText + u"\r"_s + error.message());
        return false;
    }
    if (FProgram.isTerminating())
        return false;
    if (aTarget.written() != anUpdate.Size || sha256.result() != anExpectedSha256) {
        Fail(VerificationFailedText);
        return false;
    }
    return true;
}

AutoUpgrader::Outcome AutoUpgrader::HandOver(const UpdateInformation &anUpdate,
                                             const UpdateProbation::Fingerprint &aKept)
{
    const QString program = FSettings.ProgramFile;
    if (FProgram.handOver(FSettings.StartDeadline)) {
        UpdateProbation::end(program);
        return Outcome::Upgraded;
    }
    const QString failure = u"升级到 %1 失败：新程序没有在 %2 秒内报告启动，或报告后很快就退出了"_s.arg(
        anUpdate.Version, QString::number(FSettings.StartDeadline.count() / 1000.0));
    // By names alone: the download may have taken the last room on the disk.
    const QString kept = BackupFileOf(program);
    QString problem;
    try {
        restoreProgramFile(program, kept, FailedFileOf(program));
    } catch (const Exception &error) {
        problem = error.message();
    }
    if (problem.isEmpty() && !UpdateProbation::Fingerprint::holds(program, aKept))
        problem = u"换回后的 "_s + program + u" 不是原来的程序"_s;
    if (problem.isEmpty()) {
        UpdateProbation::end(program);
        QFile::remove(FailedFileOf(program));
        qWarning().noquote() << failure + u"，已换回原来的程序"_s;
        return Fail(StartFailedText);
    }
    // The record stays: a later start of the new program that gets far
    // enough tries again.
    qWarning().noquote() << failure + u"，原来的程序未能换回："_s + problem;
    return Fail(RestoreFailedText(UpdateProbation::Fingerprint::holds(kept, aKept) ? kept : QString()) + u"\r"_s
                + problem);
}

// Returns Failed so that a caller can report and leave in one statement.
AutoUpgrader::Outcome AutoUpgrader::Fail(const QString &aText)
{
    FMessages.information(aText);
    return Outcome::Failed;
}
