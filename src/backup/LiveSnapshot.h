#pragma once

#include "settings/ToolDeadline.h"

#include "backup/BackupLockRecord.h"
#include "backup/CommonUnt.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class WorkFolder;

// A copy of the shop's database that restores, also while the tills commit
// sales through the Firebird server that holds it. A byte copy of a file
// that is being written is torn: its pages come from different moments and
// records lose their fragments. So the copy is taken under the database's
// backup lock (nbackup -L through the server): the server stops writing the
// main file and keeps the changes in a delta file beside it until the lock
// is released (nbackup -N), and the copy, once its header is fixed up
// (nbackup -F), is an ordinary database as it stood when the lock was
// taken. A lock that somebody else holds serves as well and is left alone.
// Where no server takes the lock, the file is copied as it is and the copy
// kept only when the file did not change while it was read.
class LiveSnapshot
{
public:
    struct Tools
    {
        // nbackup of the Firebird installation; empty when it has none.
        QString nbackup;
        // Where the server that holds the database listens: "localhost",
        // "localhost/3051"; empty when no server is to be asked.
        QString server;
        // The tools' environment, with the database account.
        QProcessEnvironment environment;
        // How long one nbackup run may take before it is ended: the job's
        // is from [Firebird] NbackupDeadline and the database's size.
        std::chrono::milliseconds lockDeadline = ToolDeadlines::Nbackup.floor;
    };
    enum class Way { OwnLock, ForeignLock, UnchangedFile };
    struct Copy
    {
        Way way = Way::UnchangedFile;
        QDateTime modified;
        // How the copy was taken, lines for the log.
        QString note;
        // For the owner at once: the lock could not be released.
        QString alarm;
    };
    // What became of a lock a job left: a line for the log, and for the
    // owner at once when it could not be released.
    struct Release
    {
        QString note;
        QString alarm;
    };

    // The tools as the client's settings have them: the server, nbackup's
    // deadline for this database, the host system's database account.
    static Tools configuredTools(const QString &programFile, const QString &nbackup, const QString &database);

    // recordFile: the work folder's note of a lock not yet released.
    LiveSnapshot(const WorkFolder &folder, QString database, Tools tools, const QString &recordFile);

    // Copies the database to target. Throws Exception when the copy fails,
    // or when the file never stood still while it was copied without a lock.
    Copy take(const QString &target);
    // Releases the lock that the record names if it still holds and is
    // provably the one this program took: one left by a job that was killed.
    Release releaseRecorded();
    // For the owner: the database has been in a backup lock that is not
    // ours for ForeignLockHours or longer at `now` (the system's clock,
    // which the file system's times follow); empty otherwise.
    QString longForeignLock(const QDateTime &now) const;

    // Copies tried without a lock before the database counts as changing.
    static constexpr int UnlockedAttempts = 3;
    static constexpr int ForeignLockHours = 2;

private:
    // The lock on the database, or why it could not be had (and the alarm
    // when a lock the server granted all the same stays).
    bool lock(QString &whyNot, QString &alarm);
    // The alarm for the owner when the lock stays (its record stays too).
    QString unlock();
    bool isOurs(const BackupLockRecord::Lock &recorded) const;
    // The copy and the database's modification time, when the database
    // did not change while it was read. beforeEachPiece may stop the copy.
    std::optional<QDateTime> copyWhileStill(const QString &target,
                                            const std::function<void()> &beforeEachPiece = {}) const;
    Copy copyUnchanged(const QString &target, const QString &whyNotLocked);
    // Clears the lock state a copy carries, or throws Exception.
    void fixUp(const QString &copy) const;
    ToolOutcome nbackup(const QStringList &arguments) const;
    QString connection() const;

    const WorkFolder &m_folder;
    QString m_database;
    Tools m_tools;
    BackupLockRecord m_record;
};
