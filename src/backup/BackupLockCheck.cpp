/*
 * Tries to release the backup lock noted in the work folder and tells the owner about locks that
 * stay. run() takes the folder's lock first, runHoldingTheFolder() relies on its caller having it,
 * and both end in check(). The times kept in ProgramState limit how often a message box appears,
 * so the caller has to pass the same state again.
 */
#include "backup/BackupLockCheck.h"

#include "platform/AppMessageBox.h"
#include "platform/FileLock.h"

#include "settings/ProgramState.h"

#include "backup/LiveSnapshot.h"
#include "backup/UploadJob.h"
#include "backup/WorkFolder.h"

#include <QFileInfo>

#include <utility>

BackupLockCheck::BackupLockCheck(Place place, AppMessageBox &messages)
    : m_place(std::move(place))
    , m_messages(messages)
{
}

QStringList BackupLockCheck::run(ProgramState &told)
{
    if (m_place.backDir.isEmpty() || !QFileInfo::exists(m_place.backDir))
        return {};
    // Held until run() returns, so no job can start in the folder during the check.
    FileLock lock(WorkFolder::lockFileOf(m_place.backDir));
    if (lock.tryLock() != FileLock::Outcome::Acquired)
        return {};
    return check(told, false);
}

QStringList BackupLockCheck::runHoldingTheFolder(ProgramState &told)
{
    return check(told, true);
}

// The day and the hour are the system's: the lock's age is the file
// system's time of its delta.
QStringList BackupLockCheck::check(ProgramState &told, bool alarmAlways)
{
    if (m_place.database.isEmpty())
        return {};
    const WorkFolder folder(m_place.backDir, m_place.database);
    LiveSnapshot snapshot(folder, m_place.database,
                          LiveSnapshot::configuredTools(m_place.programFile, m_place.nbackup, m_place.database),
                          m_place.backDir + UploadJob::LockRecordName);
    const LiveSnapshot::Release release = snapshot.releaseRecorded();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An alarm shown at 10:00 is due again from 11:00. An invalid time means none was shown yet.
    if (!release.alarm.isEmpty()
        && (alarmAlways || !told.LockAlarmShownAt.isValid()
            || told.LockAlarmShownAt.secsTo(now) >= AlarmAgainAfterSeconds)) {
        // Set first: a check that comes by while the box is up stays quiet.
        told.LockAlarmShownAt = now;
        m_messages.information(release.alarm);
    }
    const QDate today = QDate::currentDate();
    if (told.ForeignLockToldOn != today) {
        const QString notice = snapshot.longForeignLock(now);
        if (!notice.isEmpty()) {
            // Noted only when there was something to tell, so a lock that grows old later today is
            // still reported.
            told.ForeignLockToldOn = today;
            m_messages.information(notice);
        }
    }
    return release.note.isEmpty() ? QStringList() : QStringList{release.note};
}
