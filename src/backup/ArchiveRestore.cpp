#include "ArchiveRestore.h"

#include "CommonUnt.h"
#include "Exception.h"
#include "FirebirdTools.h"
#include "T7zInArchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString megabytesText(std::uint64_t bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// An entry name becomes a file name in the target folder: nothing that
// could lead out of it.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(u'\\');
}

void refuseExisting(const QString &path)
{
    if (QFileInfo::exists(path))
        throw Exception(path + u" 已存在，不会覆盖"_s);
}

// The tail of a tool's output: the reason is at its end.
QString lastLines(const QString &output)
{
    const QStringList lines = output.trimmed().split(u'\n');
    return lines.mid(std::max<qsizetype>(0, lines.size() - 5)).join(u'\n');
}

void moveInto(const QString &from, const QString &to)
{
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(from, to))
        throw Exception(u"无法保存 "_s + to);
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
    const std::uint32_t items = reader.NumberOfItems();
    if (items == 0)
        throw Exception(u"压缩文件中没有数据文件"_s);
    if (items != 1)
        throw Exception(u"压缩文件中应当只有一个文件，却有 %1 个"_s.arg(items));
    Outcome outcome;
    outcome.entry = reader.ItemPath(0);
    if (!isPlainName(outcome.entry))
        throw Exception(u"压缩文件中的文件名不能用作文件名："_s + outcome.entry);
    // The upload job names the entry like the database whatever it packs;
    // the archive's name says a gbak backup (….gbk.7z).
    outcome.wasBackup = QFileInfo(archive).fileName().endsWith(u".gbk.7z"_s, Qt::CaseInsensitive)
        || outcome.entry.endsWith(u".gbk"_s, Qt::CaseInsensitive);
    const QDir target(folder);
    if (!QDir().mkpath(folder))
        throw Exception(u"无法创建目录 "_s + folder);
    const QString baseName = QFileInfo(outcome.entry).completeBaseName();
    outcome.database = target.filePath(outcome.wasBackup ? baseName + u".FDB"_s : outcome.entry);
    refuseExisting(outcome.database);
    if (keepBackup && outcome.wasBackup) {
        outcome.keptBackup = target.filePath(baseName + u".gbk"_s);
        refuseExisting(outcome.keptBackup);
    }

    QTemporaryFile extracted(target.filePath(u".restore-XXXXXX.part"_s));
    if (!extracted.open())
        throw Exception(u"无法在 %1 中写入：%2"_s.arg(folder, extracted.errorString()));
    const std::uint64_t total = reader.ItemSize(0);
    m_report(u"正在解压 %1（%2 MB）"_s.arg(outcome.entry, megabytesText(total)));
    QElapsedTimer sinceReport;
    sinceReport.start();
    outcome.entryBytes = reader.ExtractItem(
        0,
        [&extracted](QByteArrayView piece) {
            if (extracted.write(piece.data(), piece.size()) != piece.size())
                throw Exception(u"写入 %1 失败：%2"_s.arg(extracted.fileName(), extracted.errorString()));
        },
        [&](std::uint64_t done, std::uint64_t) {
            if (sinceReport.elapsed() >= 1000) {
                m_report(u"已解压 %1 / %2 MB"_s.arg(megabytesText(done), megabytesText(total)));
                sinceReport.restart();
            }
            return true;
        });
    if (!extracted.flush())
        throw Exception(u"写入 %1 失败：%2"_s.arg(extracted.fileName(), extracted.errorString()));
    extracted.close();

    if (outcome.wasBackup) {
        const QString restored = restoreBackup(extracted.fileName(), folder);
        auto removeRestored = qScopeGuard([&restored] { QFile::remove(restored); });
        validate(restored);
        moveInto(restored, outcome.database);
        removeRestored.dismiss();
        if (!outcome.keptBackup.isEmpty()) {
            if (extracted.rename(outcome.keptBackup)) {
                extracted.setAutoRemove(false);
            } else {
                m_report(u"无法保留备份文件 "_s + outcome.keptBackup);
                outcome.keptBackup.clear();
            }
        }
    } else {
        validate(extracted.fileName());
        if (!extracted.rename(outcome.database))
            throw Exception(u"无法保存 "_s + outcome.database);
        extracted.setAutoRemove(false);
    }
    return outcome;
}

// gbak -c creates its target and refuses one that exists: a fresh name
// beside the backup, removed again by the caller on any failure.
QString ArchiveRestore::restoreBackup(const QString &backup, const QString &folder)
{
    QString restored;
    {
        QTemporaryFile name(QDir(folder).filePath(u".restore-XXXXXX.FDB"_s));
        if (!name.open())
            throw Exception(u"无法在 %1 中写入：%2"_s.arg(folder, name.errorString()));
        restored = name.fileName();
    }
    m_report(u"正在用 gbak 恢复数据库"_s);
    QString output;
    if (!RunCommand(m_tools.gbak, {u"-c"_s, backup, restored}, output, m_tools.environment)) {
        QFile::remove(restored);
        throw Exception(u"gbak 恢复失败：\n"_s + lastLines(output));
    }
    return restored;
}

void ArchiveRestore::validate(const QString &database)
{
    m_report(u"正在用 gfix 检验数据库"_s);
    QString output;
    if (!RunCommand(m_tools.gfix, {u"-v"_s, u"-full"_s, database}, output, m_tools.environment)
        || FirebirdTools::validationFoundErrors(output))
        throw Exception(u"gfix 检验发现错误：\n"_s + lastLines(output));
}
