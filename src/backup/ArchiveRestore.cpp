/*
 * Takes the single entry of a 7z archive through to a validated Firebird database under its final
 * name. restore() drives the steps: inspect() judges the archive's list, the target names and free
 * space are checked, then extract(), restoreBackup() for a gbak backup, and validate() work on
 * scratch files, and moveInto() gives the results their names. The Outcome is filled along the
 * way, and wasBackup, set by inspect(), picks the branch. Failures travel as exceptions, and
 * cleanup hangs on the destruction of local objects, so their order of declaration matters.
 */
#include "backup/ArchiveRestore.h"

#include "common/Exception.h"
#include "common/PrintableText.h"
#include "common/StopRequest.h"
#include "platform/FileNameLimit.h"
#include "platform/NoReplaceRename.h"
#include "platform/OwnerOnlyFile.h"

#include "backup/CommonUnt.h"
#include "backup/FirebirdFailure.h"
#include "backup/FirebirdTools.h"
#include "backup/RestoreScratch.h"
#include "backup/sevenzip/T7zInArchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// One decimal, in units of 1024 * 1024 bytes: 1572864 gives "1.5".
QString megabytesText(std::uint64_t bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// An entry name becomes a file name in the target folder: nothing that
// could lead out of it, nothing a terminal would act on when it is shown.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(u'\\')
        && PrintableText::hasNoControls(name);
}

// The final name must be free (a dangling link is not free: writing
// through it would put the database where the link points), and short
// enough for the folder's file system: both known before hours of gbak,
// not after.
void checkFinalName(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        throw Exception(path + u" 已存在，不会覆盖"_s);
    if (!FileNameLimit::fits(info.absolutePath(), info.fileName()))
        throw Exception(
            u"文件名太长（此磁盘最多 %1）：%2"_s.arg(FileNameLimit::maximum(info.absolutePath())).arg(info.fileName()));
}

// A restored backup is at least as large as the backup: less room than
// that is sure to fail, and late.
void checkFreeSpace(const QString &folder, std::uint64_t entryBytes, bool wasBackup)
{
    // A backup needs room twice, because the extracted file and the database restored from it lie
    // in the folder together: a 300 MB entry asks for 600 MB. A plain copy is only written once.
    const std::uint64_t needed = wasBackup ? 2 * entryBytes : entryBytes;
    const qint64 available = QStorageInfo(folder).bytesAvailable();
    // QStorageInfo gives a negative number when it cannot tell the free space. The check is then
    // passed over, and the cast to unsigned never sees a negative value.
    if (available >= 0 && static_cast<std::uint64_t>(available) < needed)
        throw Exception(u"磁盘空间不足：%1 只有 %2 MB 可用，恢复至少需要 %3 MB"_s.arg(
            folder, megabytesText(static_cast<std::uint64_t>(available)), megabytesText(needed)));
}

// The folders mkpath will make for `folder`, deepest first.
QStringList missingFolders(const QString &folder)
{
    QStringList missing;
    // Climbs from the folder to the first parent that exists. With only /a present, /a/b/c gives
    // /a/b/c and then /a/b, the order in which rmdir can take them away again.
    for (QString path = QDir::cleanPath(QDir(folder).absolutePath()); !QFileInfo::exists(path);
         path = QFileInfo(path).path())
        missing.append(path);
    return missing;
}

// The tail of a tool's output: the reason is at its end.
QString lastLines(const QString &output)
{
    const QStringList lines = output.trimmed().split(u'\n');
    // Keeps at most five lines: of 12 lines, mid(7) returns the last five, and with fewer than
    // five the start is held at 0.
    return lines.mid(std::max<qsizetype>(0, lines.size() - 5)).join(u'\n');
}

void moveInto(const QString &from, const QString &to)
{
    // rename() returns the reason as text, and an empty text means it worked.
    if (const QString failure = NoReplaceRename::rename(from, to); !failure.isEmpty())
        throw Exception(u"无法保存 %1：%2"_s.arg(to, failure));
    OwnerOnlyFile::restrict(to);
}

} // namespace

ArchiveRestore::ArchiveRestore(Tools tools, Report report)
    : m_tools(std::move(tools))
    , m_report(std::move(report))
{
}

ArchiveRestore::Outcome ArchiveRestore::restore(const QString &archive, const QString &folder, bool keepBackup)
{
    T7zInArchive reader(m_tools.sevenZipLibrary, SevenZip::Format7zClassId);
    reader.OpenFile(archive);
    Outcome outcome = inspect(reader, archive);

    // Has to be worked out before mkpath, since afterwards no folder would be missing and none
    // could be cleaned up.
    const QStringList created = missingFolders(folder);
    if (!QDir().mkpath(folder))
        throw Exception(u"无法创建目录 "_s + folder);
    // Declared before scratch and so destroyed after it: the folders are tried once the scratch
    // object is gone. rmdir takes only an empty folder, so one that something else has been put
    // into stays, and so do its parents.
    auto removeCreated = qScopeGuard([&created] {
        for (const QString &path : created) {
            if (!QDir().rmdir(path))
                break;
        }
    });
    const QDir target(folder);
    // Drops only the last suffix: "shop.gbk" becomes "shop" and then shop.FDB, while "a.b.gbk"
    // becomes a.b.FDB.
    const QString baseName = QFileInfo(outcome.entry).completeBaseName();
    outcome.database = target.filePath(outcome.wasBackup ? baseName + u".FDB"_s : outcome.entry);
    checkFinalName(outcome.database);
    if (keepBackup && outcome.wasBackup) {
        outcome.keptBackup = target.filePath(baseName + u".gbk"_s);
        checkFinalName(outcome.keptBackup);
    }
    checkFreeSpace(folder, reader.ItemSize(0), outcome.wasBackup);

    const RestoreScratch scratch(folder, m_report);
    const QString extracted = scratch.path(u"part"_s);
    extract(reader, extracted, outcome);
    if (outcome.wasBackup) {
        const QString restored = scratch.path(u"FDB"_s);
        restoreBackup(extracted, restored);
        // The database is validated under its scratch name, so one that fails never appears under
        // the final name.
        validate(restored);
        moveInto(restored, outcome.database);
        if (!outcome.keptBackup.isEmpty()) {
            // By now the database is in place, so failing to keep the backup is reported and does
            // not undo the restore. The cleared name tells the caller that no backup was kept.
            try {
                moveInto(extracted, outcome.keptBackup);
            } catch (const Exception &failure) {
                m_report(u"无法保留备份文件："_s + failure.message());
                outcome.keptBackup.clear();
            }
        }
    } else {
        validate(extracted);
        moveInto(extracted, outcome.database);
    }
    // From here the folders hold the result. Any exception before this line leaves the guard
    // armed.
    removeCreated.dismiss();
    return outcome;
}

// Everything the archive's list tells, before a byte is written.
ArchiveRestore::Outcome ArchiveRestore::inspect(const T7zInArchive &reader, const QString &archive) const
{
    // The other methods address the entry as index 0, which holds only because exactly one item is
    // accepted here.
    const std::uint32_t items = reader.NumberOfItems();
    if (items == 0)
        throw Exception(u"压缩文件中没有数据文件"_s);
    if (items != 1)
        throw Exception(u"压缩文件中应当只有一个文件，却有 %1 个"_s.arg(items));
    Outcome outcome;
    outcome.entry = reader.ItemPath(0);
    // Checked before the other properties, because their messages show the name as it is. This one
    // message escapes it.
    if (!isPlainName(outcome.entry))
        throw Exception(u"压缩文件中的文件名不能用作文件名："_s + PrintableText::escaped(outcome.entry));
    if (reader.ItemIsDirectory(0))
        throw Exception(u"压缩文件中的 %1 是目录，不是数据文件"_s.arg(outcome.entry));
    if (reader.ItemIsEncrypted(0))
        throw Exception(u"压缩文件中的 %1 已加密（需要密码），无法解压"_s.arg(outcome.entry));
    // The upload job names the entry like the database whatever it packs;
    // the archive's name says a gbak backup (….gbk.7z).
    outcome.wasBackup = QFileInfo(archive).fileName().endsWith(u".gbk.7z"_s, Qt::CaseInsensitive)
        || outcome.entry.endsWith(u".gbk"_s, Qt::CaseInsensitive);
    return outcome;
}

void ArchiveRestore::extract(T7zInArchive &reader, const QString &file, Outcome &outcome)
{
    // Unbuffered, so that a full disk is told by the write that met it.
    QFile extracted(file);
    if (!extracted.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        throw Exception(u"无法在 %1 中写入：%2"_s.arg(QFileInfo(file).path(), extracted.errorString()));
    // Access is narrowed while the file is still empty, before any of the shop's data is in it.
    OwnerOnlyFile::restrict(file);
    const std::uint64_t total = reader.ItemSize(0);
    m_report(u"正在解压 %1（%2 MB）"_s.arg(outcome.entry, megabytesText(total)));
    QElapsedTimer sinceReport;
    sinceReport.start();
    outcome.entryBytes = reader.ExtractItem(
        0,
        [&](const QByteArray &piece) {
            // Asked for each piece, so a stop does not wait for the whole entry.
            throwIfStopped();
            if (extracted.write(piece.data(), piece.size()) != piece.size())
                throw Exception(u"写入 %1 失败：%2"_s.arg(file, extracted.errorString()));
        },
        [&](std::uint64_t done, std::uint64_t) {
            // At most one progress line a second, and none for an entry that is done sooner.
            if (sinceReport.elapsed() >= 1000) {
                m_report(u"已解压 %1 / %2 MB"_s.arg(megabytesText(done), megabytesText(total)));
                sinceReport.restart();
            }
            return true;
        });
    extracted.close();
    // Catches a stop that came after the last piece, before a tool is started.
    throwIfStopped();
}

void ArchiveRestore::restoreBackup(const QString &backup, const QString &restored)
{
    m_report(u"正在用 gbak 恢复数据库"_s);
    const ToolOutcome run = RunTool(m_tools.gbak, {u"-c"_s, backup, restored}, m_tools.environment,
                                    m_tools.gbakDeadline.forSize(QFileInfo(backup).size()), m_tools.stop);
    // Comes before the result is looked at: a stop ends the tool, which would otherwise be told as
    // a gbak failure. validate() keeps the same order.
    throwIfStopped();
    if (run.succeeded)
        return;
    if (run.overdue)
        throw Exception(FirebirdFailure::reason(run, m_tools.gbak));
    if (run.started && FirebirdFailure::of(run) == FirebirdFailure::Cause::DiskFull)
        throw Exception(u"磁盘空间不足，gbak 未能写完恢复的数据库：\n"_s + lastLines(run.output));
    throw Exception(u"gbak 恢复失败：\n"_s + lastLines(run.output));
}

void ArchiveRestore::validate(const QString &database)
{
    m_report(u"正在用 gfix 检验数据库"_s);
    const ToolOutcome run = RunTool(m_tools.gfix, {u"-v"_s, u"-full"_s, database}, m_tools.environment,
                                    m_tools.gfixDeadline.forSize(QFileInfo(database).size()), m_tools.stop);
    throwIfStopped();
    if (run.overdue)
        throw Exception(FirebirdFailure::reason(run, m_tools.gfix));
    // A good exit code alone is not enough, so gfix's output is searched for reported errors too.
    if (!run.succeeded || FirebirdTools::validationFoundErrors(run.output))
        throw Exception(u"gfix 检验发现错误：\n"_s + lastLines(run.output));
}

void ArchiveRestore::throwIfStopped() const
{
    // Without a StopRequest the restore cannot be interrupted. The message promises that no files
    // remain, so this may only be called before the first moveInto().
    if (m_tools.stop != nullptr && m_tools.stop->isRequested())
        throw Exception(u"恢复已中断，没有留下任何文件"_s);
}
