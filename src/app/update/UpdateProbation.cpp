/*
 * Keeps a small INI record beside the program file and decides from it, at each start, whether a
 * freshly updated program may go on running or the kept one must come back. begin() writes the
 * record with a start count of 0, the first atStart() raises it to 1, and settle() or end()
 * removes it. A second atStart() that still finds the record takes the new version for failed and
 * swaps the files. The file's presence is thus the whole state between processes, and begin() has
 * to come before the swap.
 */
#include "app/update/UpdateProbation.h"

#include "common/Exception.h"
#include "platform/CheckedSaveFile.h"
#include "platform/IniDocument.h"
#include "platform/ProgramFileSwap.h"

#include "app/update/AutoUpgrader.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString ProbationSection = u"Probation"_s;

struct Record
{
    QString Version;
    UpdateProbation::Fingerprint New;
    UpdateProbation::Fingerprint Kept;
    int Starts = 0;
};

// Joins the prefix to the key names, so "New" reads NewSize and NewSha256. These must stay the
// names that write() uses.
UpdateProbation::Fingerprint fingerprintIn(const IniDocument &anIni, const QString &aPrefix)
{
    bool ok = false;
    const qint64 size = anIni.value(ProbationSection, aPrefix + u"Size"_s).value_or(QString()).toLongLong(&ok);
    const QByteArray sha256
        = QByteArray::fromHex(anIni.value(ProbationSection, aPrefix + u"Sha256"_s).value_or(QString()).toLatin1());
    // A missing size is an empty text, which fails to parse and clears ok. A SHA-256 is 32 bytes,
    // so a cut-off digest is refused here as well.
    if (!ok || size < 0 || sha256.size() != 32)
        throw Exception(u"The update's record names no "_s + aPrefix + u" program"_s);
    return {size, sha256};
}

Record read(const QString &aRecordFile)
{
    QFile file(aRecordFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(u"Cannot read "_s + aRecordFile + u": "_s + file.errorString());
    const IniDocument ini(QString::fromUtf8(file.readAll()));
    // A missing or unreadable Starts becomes 0, which counts as not yet started, whereas a bad
    // fingerprint throws.
    Record record{ini.value(ProbationSection, u"Version"_s).value_or(QString()), fingerprintIn(ini, u"New"_s),
                  fingerprintIn(ini, u"Kept"_s), ini.value(ProbationSection, u"Starts"_s).value_or(QString()).toInt()};
    return record;
}

void write(const QString &aRecordFile, const Record &aRecord)
{
    IniDocument ini;
    ini.setValue(ProbationSection, u"Version"_s, aRecord.Version);
    ini.setValue(ProbationSection, u"NewSize"_s, QString::number(aRecord.New.Size));
    ini.setValue(ProbationSection, u"NewSha256"_s, QString::fromLatin1(aRecord.New.Sha256.toHex()));
    ini.setValue(ProbationSection, u"KeptSize"_s, QString::number(aRecord.Kept.Size));
    ini.setValue(ProbationSection, u"KeptSha256"_s, QString::fromLatin1(aRecord.Kept.Sha256.toHex()));
    ini.setValue(ProbationSection, u"Starts"_s, QString::number(aRecord.Starts));
    CheckedSaveFile::save(aRecordFile, ini.toText().toUtf8());
}

} // namespace

UpdateProbation::Fingerprint UpdateProbation::Fingerprint::of(const QString &aFile)
{
    QFile file(aFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(u"Cannot read "_s + aFile + u": "_s + file.errorString());
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    // The error is checked as well as the result, so that a read broken off midway cannot yield
    // the digest of half a file.
    if (!sha256.addData(&file) || file.error() != QFileDevice::NoError)
        throw Exception(u"Cannot read "_s + aFile + u": "_s + file.errorString());
    return {file.size(), sha256.result()};
}

bool UpdateProbation::Fingerprint::holds(const QString &aFile, const Fingerprint &aFingerprint)
{
    try {
        return QFileInfo(aFile).isFile() && of(aFile) == aFingerprint;
    } catch (const Exception &) {
        return false;
    }
}

void UpdateProbation::begin(const QString &aProgramFile, const QString &aVersion, const Fingerprint &aNew,
                            const Fingerprint &aKept)
{
    write(AutoUpgrader::ProbationFileOf(aProgramFile), {aVersion, aNew, aKept, 0});
}

void UpdateProbation::end(const QString &aProgramFile)
{
    QFile::remove(AutoUpgrader::ProbationFileOf(aProgramFile));
}

UpdateProbation::Verdict UpdateProbation::atStart(const QString &aProgramFile)
{
    const QString recordFile = AutoUpgrader::ProbationFileOf(aProgramFile);
    if (!QFileInfo::exists(recordFile))
        return Verdict::Run;
    std::optional<Record> record;
    try {
        record = read(recordFile);
    } catch (const Exception &error) {
        // A record that cannot be read must not stop the program: record stays empty, and the next
        // step drops the file.
        qWarning().noquote() << error.message();
    }
    // The old program is back, or the swap never took place.
    if (!record || !Fingerprint::holds(aProgramFile, record->New)) {
        end(aProgramFile);
        return Verdict::Run;
    }
    if (record->Starts == 0) {
        // The count is saved before the new version does anything else, so a crash right after
        // this still shows at the next start. When saving fails the start goes on, and the next
        // one may count as the first again.
        ++record->Starts;
        try {
            write(recordFile, *record);
        } catch (const Exception &error) {
            qWarning().noquote() << error.message();
        }
        return Verdict::OnProbation;
    }

    const QString kept = AutoUpgrader::BackupFileOf(aProgramFile);
    const QString failure = u"新版本 %1 上次启动后没有正常运行"_s.arg(record->Version);
    // The kept file is compared before the swap, since a backup replaced or damaged meanwhile must
    // not become the program. Without it there is nothing to return to, so the record goes and the
    // new version runs on.
    if (!Fingerprint::holds(kept, record->Kept)) {
        qWarning().noquote() << failure + u"，但 "_s + kept + u" 已不是原来的程序，无法换回"_s;
        end(aProgramFile);
        return Verdict::Run;
    }
    try {
        restoreProgramFile(aProgramFile, kept, AutoUpgrader::FailedFileOf(aProgramFile));
    } catch (const Exception &error) {
        qWarning().noquote() << failure + u"，原来的程序未能换回："_s + error.message();
        // The record stays with its count of 1, so the next start that still finds the new program
        // tries the swap again.
        return Verdict::Run;
    }
    if (!Fingerprint::holds(aProgramFile, record->Kept)) {
        qWarning().noquote() << failure + u"，换回后的 "_s + aProgramFile + u" 却不是原来的程序"_s;
        return Verdict::Run;
    }
    // Removed only after the swap is confirmed. If the process dies in between, the next start
    // sees that the program file is no longer the new one and drops the record itself.
    end(aProgramFile);
    qWarning().noquote() << failure + u"，已换回原来的程序"_s;
    return Verdict::Restored;
}

void UpdateProbation::settle(const QString &aProgramFile)
{
    end(aProgramFile);
}
