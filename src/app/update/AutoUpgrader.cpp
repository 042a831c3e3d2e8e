/*
 * Runs an upgrade as a chain of steps, each entered after the one before succeeded: fetch and
 * parse the information file, pick the hash to check against, ask, download and verify, swap the
 * files, hand over. CheckForUpdate leads through Install to HandOver, whose Outcome is passed back
 * up. Three names derived from the program file, ending in .new, .bak and .failed, serve the swap
 * and the way back.
 */
#include "app/update/AutoUpgrader.h"

#include "common/Exception.h"
#include "platform/AppMessageBox.h"
#include "platform/ProgramControl.h"
#include "platform/ProgramFileSwap.h"

#include "settings/TAppInfo.h"
#include "settings/http/HttpFetch.h"

#include "app/update/UpdateInformation.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>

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

AutoUpgrader::Outcome AutoUpgrader::CheckForUpdate()
{
    using enum HttpFetchError::Kind;
    QByteArray text;
    try {
        text = HttpFetch(FSettings.ProbeTimeout, FSettings.LookupDeadline)
                   .get(FSettings.InformationUrl.toString(), UpdateInformation::MaxFileBytes);
    } catch (const HttpFetchError &error) {
        // No message at this point; in Install the same error is reported, because the user has
        // agreed to the upgrade by then.
        if (error.kind() == Unreachable)
            return Outcome::Unreachable;
        return Fail(error.kind() == Lost ? ConnectionLostText : NoInformationText);
    }

    UpdateInformation update;
    try {
        update = UpdateInformation::parse(text, FSettings.InformationUrl);
        // A result of 0, the same version, counts as up to date as well.
        if (compareVersions(update.Version, FSettings.CurrentVersion) <= 0)
            return Outcome::UpToDate;
    } catch (const Exception &) {
        return Fail(NoInformationText);
    }

    // Settled before the question, so the user is not asked about an upgrade that could not be
    // verified.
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
    using enum HttpFetchError::Kind;
    QByteArray program;
    try {
        program = HttpFetch(FSettings.DownloadTimeout, FSettings.DownloadDeadline)
                      .get(anUpdate.File.toString(), anUpdate.Size + HttpFetch::SizeMargin);
    } catch (const HttpFetchError &error) {
        switch (error.kind()) {
        case Unreachable:
            return Fail(HostUnreachableText);
        case Lost:
            return Fail(ConnectionLostText);
        case NotFound:
        case Refused:
            break;
        case TooLarge:
            return Fail(VerificationFailedText);
        }
        return Fail(FileLostText);
    }
    // The download limit includes a margin, so the exact size is checked here; a body one byte too
    // long fails even if it fitted the limit.
    if (program.size() != anUpdate.Size
        || QCryptographicHash::hash(program, QCryptographicHash::Sha256) != anExpectedSha256)
        return Fail(VerificationFailedText);

    const QString newFile = NewFileOf(FSettings.ProgramFile);
    try {
        HttpFetch::save(newFile, program);
        // The old program is kept under the .bak name, from which HandOver takes its copy for the
        // way back.
        swapProgramFile(FSettings.ProgramFile, newFile, BackupFileOf(FSettings.ProgramFile));
    } catch (const Exception &error) {
        QFile::remove(newFile);
        return Fail(InstallFailedText + u"\r"_s + error.message());
    }
    return HandOver(anUpdate);
}

AutoUpgrader::Outcome AutoUpgrader::HandOver(const UpdateInformation &anUpdate)
{
    if (FProgram.handOver(FSettings.StartDeadline))
        return Outcome::Upgraded;
    // The limit is logged in seconds: 60000 ms / 1000.0 gives 60, and 1500 ms would give 1.5.
    qWarning().noquote() << u"升级到 %1 失败：新程序 %2 秒内没有报告启动，换回原来的程序"_s.arg(
        anUpdate.Version, QString::number(FSettings.StartDeadline.count() / 1000.0));
    // The old program goes back as a copy: a swap that fails removes the
    // file it was to put in place, and the kept one must survive that.
    const QString oldProgram = NewFileOf(FSettings.ProgramFile);
    const QString failed = FailedFileOf(FSettings.ProgramFile);
    // QFile::copy does not overwrite, so a leftover .new file would make the copy below fail.
    QFile::remove(oldProgram);
    try {
        if (!QFile::copy(BackupFileOf(FSettings.ProgramFile), oldProgram))
            throw Exception(u"Cannot copy "_s + BackupFileOf(FSettings.ProgramFile));
        // The program that did not start goes to .failed and not to .bak, which still holds the
        // old one.
        swapProgramFile(FSettings.ProgramFile, oldProgram, failed);
    } catch (const Exception &error) {
        return Fail(RestoreFailedText + u"\r"_s + error.message());
    }
    QFile::remove(failed);
    return Fail(StartFailedText);
}

// Returns Failed so that a caller can report and leave in one statement.
AutoUpgrader::Outcome AutoUpgrader::Fail(const QString &aText)
{
    FMessages.information(aText);
    return Outcome::Failed;
}
