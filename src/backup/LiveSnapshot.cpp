#include "backup/LiveSnapshot.h"

#include "common/Exception.h"
#include "platform/FileStamp.h"

#include "settings/TAppInfo.h"
#include "settings/TQivAppInfo.h"

#include "backup/DatabaseHeader.h"
#include "backup/FirebirdFailure.h"
#include "backup/FirebirdTools.h"
#include "backup/LockRoom.h"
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

constexpr int GrantSlackSeconds = 60;

// The room check's stop, told apart from a failed copy.
class RoomRanShort final : public Exception
{
public:
    using Exception::Exception;
};

QString unreleasedAlarm(const QString &reason, const QString &database)
{
    const QFileInfo delta(DatabaseHeader::deltaFileOf(database));
    return u"数据库的备份锁未能解除（%1）！\r解除之前收银的每笔修改都写入 %2（现有 %3 "
           u"MB），磁盘写满后收银将无法保存。\r"
           u"本程序会在下次上传或启动时再解除；请检查磁盘空间和 Firebird 服务，或联系翎舟软件。"_s.arg(
               reason, delta.filePath(), QString::number(delta.size() / (1024 * 1024)));
}

} // namespace

LiveSnapshot::LiveSnapshot(const WorkFolder &folder, QString database, Tools tools, const QString &recordFile)
    : m_folder(folder)
    , m_database(std::move(database))
    , m_tools(std::move(tools))
    , m_record(recordFile)
{
}

LiveSnapshot::Tools LiveSnapshot::configuredTools(const QString &programFile, const QString &nbackup,
                                                  const QString &database)
{
    const TAppInfo settings(programFile);
    const TQivAppInfo hostSettings(programFile);
    return {nbackup, settings.FirebirdServer(),
            FirebirdTools::withAccount(hostSettings.DBUserName(), hostSettings.DBPassword()),
            settings.NbackupDeadline().forSize(QFileInfo(database).size())};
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
        return {
            Way::ForeignLock, *modified, u"数据库快照：数据库已有其他程序加的备份锁，在该锁下拷贝，锁保持不动"_s, {}};
    }
    QString whyNot;
    QString lockStays;
    if (!lock(whyNot, lockStays)) {
        if (lockStays.isEmpty())
            return copyUnchanged(target, whyNot);
        // Said in the refusal of a file that keeps changing, too.
        Copy copy = copyUnchanged(target, whyNot + u"\r"_s + lockStays);
        copy.alarm = lockStays;
        return copy;
    }
    const LockRoom room(m_database, DatabaseHeader::deltaFileOf(m_database));
    std::optional<QDateTime> modified;
    QString alarm;
    QString roomRanShort;
    {
        // Released on every way out, a failed copy included.
        const auto release = qScopeGuard([&] { alarm = unlock(); });
        try {
            modified = copyWhileStill(target, [&room] {
                const QString why = room.whyToStop();
                if (!why.isEmpty())
                    throw RoomRanShort(why);
            });
        } catch (const RoomRanShort &error) {
            roomRanShort = error.message();
        }
    }
    if (!alarm.isEmpty() && !roomRanShort.isEmpty())
        throw Exception(roomRanShort + u"\r"_s + alarm);
    if (!roomRanShort.isEmpty())
        return copyUnchanged(target, roomRanShort);
    if (!modified)
        return copyUnchanged(target, u"备份锁在拷贝期间被解除了"_s);
    fixUp(target);
    return {Way::OwnLock, *modified, u"数据库快照：在 Firebird 服务 "_s + m_tools.server + u" 的备份锁下拷贝"_s, alarm};
}

LiveSnapshot::Release LiveSnapshot::releaseRecorded()
{
    const std::optional<BackupLockRecord::Lock> recorded = m_record.read();
    if (!recorded)
        return {};
    const BackupLock state = DatabaseHeader::backupLockOf(recorded->file);
    if (state == BackupLock::None) {
        m_record.remove();
        return {};
    }
    // Merging, or a header that cannot be read now: the next look decides.
    if (state != BackupLock::Held)
        return {};
    if (!isOurs(*recorded)) {
        m_record.remove();
        return {u"数据库现在的备份锁不是上次上传加的那一个（那个锁已被解除），不解除它："_s + recorded->connection, {}};
    }
    const ToolOutcome outcome = nbackup({u"-N"_s, recorded->connection});
    if (outcome.succeeded || DatabaseHeader::backupLockOf(recorded->file) == BackupLock::None) {
        m_record.remove();
        return {u"已解除上次上传未能解除的数据库备份锁："_s + recorded->connection, {}};
    }
    return {{}, unreleasedAlarm(FirebirdFailure::reason(outcome, m_tools.nbackup), recorded->file)};
}

QString LiveSnapshot::longForeignLock(const QDateTime &now) const
{
    if (DatabaseHeader::backupLockOf(m_database) != BackupLock::Held)
        return {};
    const std::optional<BackupLockRecord::Lock> recorded = m_record.read();
    if (recorded && isOurs(*recorded))
        return {};
    // The server makes the delta as the lock begins.
    const QFileInfo delta(DatabaseHeader::deltaFileOf(m_database));
    const QDateTime since = delta.birthTime();
    if (!since.isValid() || since.secsTo(now) < ForeignLockHours * 3600)
        return {};
    return u"数据库自 %1 起一直处于备份锁定状态，锁定期间收银的修改已在 %2 中积累了 %3 MB。\r"
           u"这个锁不是本程序加的，本程序不会解除它；请联系翎舟软件或数据库管理员解除，以免磁盘写满后收银无法保存。"_s
               .arg(since.toString(u"yyyy-MM-dd HH:mm"_s), delta.filePath(),
                    QString::number(delta.size() / (1024 * 1024)));
}

// The record goes first, on the disk, and names the lock once it is
// granted: a job killed while nbackup takes the lock leaves it behind, and
// the lock is released by the next job all the same. No record, no lock.
bool LiveSnapshot::lock(QString &whyNot, QString &alarm)
{
    if (m_tools.nbackup.isEmpty()) {
        whyNot = u"这台电脑的 Firebird 没有 nbackup"_s;
        return false;
    }
    if (m_tools.server.isEmpty()) {
        whyNot = u"没有设置 Firebird 服务"_s;
        return false;
    }
    whyNot = LockRoom(m_database, DatabaseHeader::deltaFileOf(m_database)).whyNotToLock();
    if (!whyNot.isEmpty())
        return false;
    BackupLockRecord::Lock recorded{
        connection(), m_database, QDateTime::currentDateTimeUtc(), DatabaseHeader::backupIdOf(m_database), {}};
    m_record.write(recorded);
    const ToolOutcome outcome = nbackup({u"-L"_s, connection()});
    if (!outcome.succeeded) {
        whyNot = FirebirdFailure::reason(outcome, m_tools.nbackup);
        // An nbackup ended past its deadline may have left the lock granted.
        if (isOurs(recorded))
            alarm = unlock();
        else
            m_record.remove();
        return false;
    }
    recorded.id = DatabaseHeader::backupIdOf(m_database);
    try {
        m_record.write(recorded);
    } catch (const Exception &error) {
        // The first record still proves the lock ours until it is released.
        whyNot = error.message();
        alarm = unlock();
        return false;
    }
    return true;
}

QString LiveSnapshot::unlock()
{
    const ToolOutcome outcome = nbackup({u"-N"_s, connection()});
    if (outcome.succeeded || DatabaseHeader::backupLockOf(m_database) == BackupLock::None) {
        m_record.remove();
        return {};
    }
    return unreleasedAlarm(FirebirdFailure::reason(outcome, m_tools.nbackup), m_database);
}

// The lock this program asked for: the server's identifier for it as the
// record has it, or, when the job was killed before it could note that, a
// lock begun since it was asked for whose delta the server made in the
// time nbackup had to grant it (while a lock holds no other can begin),
// give or take a minute of clocks and of deadlines since changed.
bool LiveSnapshot::isOurs(const BackupLockRecord::Lock &recorded) const
{
    if (DatabaseHeader::backupLockOf(recorded.file) != BackupLock::Held)
        return false;
    const QByteArray id = DatabaseHeader::backupIdOf(recorded.file);
    if (!recorded.id.isEmpty())
        return id == recorded.id;
    if (!recorded.asked.isValid() || id.isEmpty() || id == recorded.before)
        return false;
    const QDateTime born = QFileInfo(DatabaseHeader::deltaFileOf(recorded.file)).birthTime();
    const qint64 grantSeconds
        = std::chrono::duration_cast<std::chrono::seconds>(m_tools.lockDeadline).count() + GrantSlackSeconds;
    return born.isValid() && born >= recorded.asked.addSecs(-GrantSlackSeconds)
        && born <= recorded.asked.addSecs(grantSeconds);
}

std::optional<QDateTime> LiveSnapshot::copyWhileStill(const QString &target,
                                                      const std::function<void()> &beforeEachPiece) const
{
    const std::optional<FileStamp> before = FileStamp::of(m_database);
    const QDateTime modified = m_folder.copyDatabase(target, beforeEachPiece);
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
        return {Way::UnchangedFile,
                *modified,
                u"数据库快照：未能加备份锁（"_s + whyNotLocked + u"），数据库在拷贝期间没有变化，直接拷贝"_s,
                {}};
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
    return RunTool(m_tools.nbackup, arguments, m_tools.environment, m_tools.lockDeadline);
}

QString LiveSnapshot::connection() const
{
    // For server "localhost/3051" and database "/data/shop.fdb" this gives
    // "localhost/3051:/data/shop.fdb", so nbackup goes through the server, not straight to the
    // file.
    return m_tools.server + u':' + QDir::toNativeSeparators(m_database);
}
