#include "backup/LiveSnapshot.h"

#include "common/Exception.h"
#include "platform/FileStamp.h"

#include "backup/DatabaseHeader.h"
#include "backup/FirebirdFailure.h"
#include "backup/WorkFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

using BackupLock = DatabaseHeader::BackupLock;

// A commit reaches the file page by page, each written through to the disk,
// and the waits between two pages can leave the file unchanged for the few
// milliseconds of a copy: such a copy holds half a commit, its index
// missing entries of records already written. A file that rested this long
// around its copy was between commits.
constexpr std::chrono::milliseconds Rest{1000};

} // namespace

LiveSnapshot::LiveSnapshot(const WorkFolder &folder, QString database, Tools tools, const QString &recordFile)
    : m_folder(folder)
    , m_database(std::move(database))
    , m_tools(std::move(tools))
    , m_record(recordFile)
{
}

LiveSnapshot::Copy LiveSnapshot::take(const QString &target)
{
    // Somebody else's lock: the main file stands still while it lasts, and
    // it is theirs to release.
    if (DatabaseHeader::backupLockOf(m_database) == BackupLock::Held) {
        const std::optional<QDateTime> modified = copyWhileStill(target);
        if (!modified || DatabaseHeader::backupLockOf(m_database) != BackupLock::Held)
            return copyUnchanged(target, u"其他程序的备份锁在拷贝期间解除了"_s);
        fixUp(target);
        return {Way::ForeignLock, *modified, u"数据库快照：数据库已有其他程序加的备份锁，在该锁下拷贝，锁保持不动"_s};
    }
    QString whyNot;
    if (!lock(whyNot))
        return copyUnchanged(target, whyNot);
    std::optional<QDateTime> modified;
    QString lockStays;
    {
        // Released on every way out, a failed copy included.
        const auto release = qScopeGuard([&] { lockStays = unlock(); });
        modified = copyWhileStill(target);
    }
    if (!modified)
        return copyUnchanged(target, u"备份锁在拷贝期间被解除了"_s);
    fixUp(target);
    QString note = u"数据库快照：在 Firebird 服务 "_s + m_tools.server + u" 的备份锁下拷贝"_s;
    if (!lockStays.isEmpty())
        note += u'\n' + lockStays;
    return {Way::OwnLock, *modified, note};
}

QString LiveSnapshot::releaseRecorded()
{
    const std::optional<BackupLockRecord::Lock> recorded = m_record.read();
    if (!recorded || DatabaseHeader::backupLockOf(recorded->file) == BackupLock::None) {
        m_record.remove();
        return {};
    }
    const ToolOutcome outcome = nbackup({u"-N"_s, recorded->connection});
    if (outcome.succeeded || DatabaseHeader::backupLockOf(recorded->file) == BackupLock::None) {
        m_record.remove();
        return u"已解除上次上传未能解除的数据库备份锁："_s + recorded->connection;
    }
    return u"未能解除上次上传留下的数据库备份锁（"_s + FirebirdFailure::reason(outcome, m_tools.nbackup)
        + u"），下次上传或启动时再试"_s;
}

// The record goes first: a job killed while nbackup takes the lock leaves
// it behind, and the lock is released by the next job all the same.
bool LiveSnapshot::lock(QString &whyNot)
{
    if (m_tools.nbackup.isEmpty()) {
        whyNot = u"这台电脑的 Firebird 没有 nbackup"_s;
        return false;
    }
    if (m_tools.server.isEmpty()) {
        whyNot = u"没有设置 Firebird 服务"_s;
        return false;
    }
    m_record.write({connection(), m_database});
    const ToolOutcome outcome = nbackup({u"-L"_s, connection()});
    if (outcome.succeeded)
        return true;
    m_record.remove();
    whyNot = FirebirdFailure::reason(outcome, m_tools.nbackup);
    return false;
}

QString LiveSnapshot::unlock()
{
    const ToolOutcome outcome = nbackup({u"-N"_s, connection()});
    if (outcome.succeeded || DatabaseHeader::backupLockOf(m_database) == BackupLock::None) {
        m_record.remove();
        return {};
    }
    return u"未能解除数据库的备份锁（"_s + FirebirdFailure::reason(outcome, m_tools.nbackup)
        + u"），下次上传或启动时再解除"_s;
}

std::optional<QDateTime> LiveSnapshot::copyWhileStill(const QString &target) const
{
    const std::optional<FileStamp> before = FileStamp::of(m_database);
    const QDateTime modified = m_folder.copyDatabase(target);
    if (!before || !FileStamp::restsAt(m_database, *before, Rest))
        return std::nullopt;
    return modified;
}

LiveSnapshot::Copy LiveSnapshot::copyUnchanged(const QString &target, const QString &whyNotLocked)
{
    for (int attempt = 1; attempt <= UnlockedAttempts; ++attempt) {
        const std::optional<QDateTime> modified = copyWhileStill(target);
        if (!modified)
            continue;
        const BackupLock state = DatabaseHeader::backupLockOf(target);
        if (state == BackupLock::Merging)
            continue;
        if (state == BackupLock::Held)
            fixUp(target);
        return {Way::UnchangedFile, *modified,
                u"数据库快照：未能加备份锁（"_s + whyNotLocked + u"），数据库在拷贝期间没有变化，直接拷贝"_s};
    }
    throw Exception(u"数据库在拷贝期间一直在变化，得不到完整的副本，本次不上传。\r未能通过 Firebird 服务加备份锁："_s
                    + whyNotLocked);
}

void LiveSnapshot::fixUp(const QString &copy) const
{
    const ToolOutcome outcome = nbackup({u"-F"_s, copy});
    if (!outcome.succeeded)
        throw Exception(u"无法清除数据库副本的备份锁状态（nbackup -F）："_s
                        + FirebirdFailure::reason(outcome, m_tools.nbackup));
}

ToolOutcome LiveSnapshot::nbackup(const QStringList &arguments) const
{
    return RunTool(m_tools.nbackup, arguments, m_tools.environment);
}

QString LiveSnapshot::connection() const
{
    return m_tools.server + u':' + QDir::toNativeSeparators(m_database);
}
