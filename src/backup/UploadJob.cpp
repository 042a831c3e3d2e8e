/*
 * Runs one upload from the folder lock to the stored record. RunUpload admits the job, clears
 * leftovers, looks up the account, and then has the snapshot and packing stages fill one Values
 * object, whose extension and remark Upload puts into the record. The stages hand their files to
 * each other through paths in the shared UploadState, which also carries today's counts and the
 * parts of the database's name. Sizes and the account's limit are compared as integers scaled by
 * 10 000, so no floating point decides whether an archive fits.
 */
#include "backup/UploadJob.h"

#include "common/Exception.h"
#include "platform/AppMessageBox.h"
#include "platform/FileLock.h"
#include "platform/ProgramControl.h"

#include "settings/ProgramState.h"

#include "service/MemTable.h"
#include "service/TClientRuleClient.h"
#include "service/TConnectionModule.h"
#include "service/TUpdateRuleClient.h"
#include "service/UploadRecord.h"
#include "service/datapacket/Bcd.h"
#include "service/datasnap/StreamSource.h"

#include "backup/AutoUploadRule.h"
#include "backup/BackupLockCheck.h"
#include "backup/UploadJobView.h"
#include "backup/UploadState.h"
#include "backup/WorkFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

const QString UploadJob::ManualType = u"手动上传"_s;
const QString UploadJob::AutomaticType = u"自动上传"_s;
const QString UploadJob::WorkCopyName = u"BackUp.qivdb"_s;
const QString UploadJob::LockRecordName = u"BackupLock.txt"_s;

namespace {

constexpr int DailyLimit = AutoUploadRule::DailyLimit;

// "12.5" for 125 000: the currency value as Delphi's CurrToStr writes it.
QString currencyText(std::int64_t currency)
{
    // 125 000 gives 12 and 5000, so "12.5000". The dot ends the loop that strips zeros, so 100 000
    // becomes "10" and not "1".
    QString text
        = QString::number(currency / 10'000) + u'.' + u"%1"_s.arg(std::abs(currency % 10'000), 4, 10, QLatin1Char('0'));
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // Integer division loses the sign between -1 and 0: -5000 gives "0.5" here and needs its minus
    // put back, while -125 000 already reads "-12.5".
    return currency < 0 && !text.startsWith(u'-') ? u'-' + text : text;
}

} // namespace

// Apart from programFile the seams are references, so the objects behind them must outlive the
// job.
UploadJob::UploadJob(Seams seams)
    : m_seams(std::move(seams))
{
}

// The job's closing actions run on every way out, an exception included,
// once the job has its work folder to itself.
bool UploadJob::RunUpload(const QString &uploadType)
{
    // Declared before the closing guard and therefore destroyed after it: the work files are
    // deleted while the folder is still locked.
    FileLock lock(WorkFolder::lockFileOf(m_seams.state.BackDir));
    if (!Admit(lock))
        return false;
    // Set only after Admit: a refused job must not delete the files of the one that is running,
    // nor a database that lies in the folder.
    const auto closing = qScopeGuard([this] {
        DeleteWorkFiles();
        m_seams.view.endJob();
    });
    RemoveLeftovers();

    const MemTable account = MemTable::fromPacket(TClientRuleClient(m_seams.connection.ServiceConnection())
                                                      .GetByUserName(m_seams.state.LoginName)
                                                      .value_or(QByteArray()));
    if (account.rowCount() == 0) {
        m_seams.messages.information(u"服务端已经无法找到对应用户！将强制退出。"_s);
        m_seams.program.terminate();
        return false;
    }

    m_seams.view.showJobPanel();
    m_seams.view.stepProgress();
    m_seams.view.setInfo(u"上传前的准备！"_s);
    m_seams.view.breathe();
    m_seams.view.setBusy(true);

    Values values;
    if (!BackUpDataBase(values))
        return false;
    // Only packing errors are told here; an Exception from the snapshot or the upload goes on to
    // the starter, after the closing actions.
    try {
        CompressBackUp(m_seams.state.IsCheckDataBase, values);
    } catch (const Exception &error) {
        m_seams.messages.information(u"压缩文件出现错误:"_s + error.message());
        return false;
    }

    m_seams.view.stepProgress();
    m_seams.view.setInfo(u"上传数据大小验证！"_s);
    m_seams.view.breathe();
    const std::int64_t archiveBytes = FileSizeOf(m_seams.state.FDBRarPath);
    const std::int64_t limit = account.currency(0, u"F_LIMITSIZE"_s);
    if (!WithinLimit(archiveBytes, limit)) {
        m_seams.messages.information(u"您上传的文件压缩之后不能超过"_s + currencyText(limit)
                                     + u"MB 。\r联系翎舟软件进行升级！"_s);
        return false;
    }
    return Upload(uploadType, values, account.text(0, u"f_username"_s), MegabytesOf(archiveBytes));
}

bool UploadJob::Upload(const QString &uploadType, const Values &values, const QString &accountName,
                       std::int64_t megabytes)
{
    m_seams.view.balloon(u"正在上传数据"_s);
    m_seams.view.stepProgress();
    m_seams.view.setInfo(u"上传数据中，请切勿关闭电脑！"_s);
    m_seams.view.breathe();

    UploadRecord record;
    record.userName = m_seams.state.LoginName;
    record.clientPath = m_seams.programState.LocalDataBaseFile;
    record.fileSize = megabytes;
    record.uploadType = uploadType;
    record.ip = GetLocalIP();
    // The time in the file name is asked of the service, not taken from this computer's clock. It
    // is written with dots because Windows allows no colon in a file name.
    const QDateTime serviceTime = TClientRuleClient(m_seams.connection.ServiceConnection()).GetCurDateTime();
    // For a database shop.FDB packed directly the name ends in "shop.FDB.7z", and in "shop.gbk.7z"
    // when the backup was packed instead.
    record.fileName = accountName + u' ' + serviceTime.toString(u"yyyy-MM-dd HH.mm.ss"_s) + u' ' + BaseName() + u'.'
        + values.PackedExt + u".7z"_s;
    record.archivePath = m_seams.state.FDBRarPath;
    record.remark = values.Remark;
    const auto delta = record.deltaStream();

    TUpdateRuleClient update(m_seams.connection.ServiceConnection());
    m_seams.view.fillProgress();
    m_seams.view.setInfo(u"数据上传中！"_s);
    m_seams.view.setDescription(u"上传即将完成！请耐心等待"_s);
    m_seams.view.breathe();
    const bool stored = update.UpdateFile(*delta);
    if (stored) {
        // Must come before the headline is built: it refreshes the counts and the last upload's
        // date, which are read through the state reference below.
        m_seams.view.reloadUploadLog();
        const UploadState &state = m_seams.state;
        if (state.LastSendDate.isEmpty()) {
            m_seams.view.setHeadline(std::nullopt, QString());
        } else {
            // A pending timed upload takes precedence over the two count titles.
            const int total = state.AutoCount + state.HandCount;
            const bool pending = AutoUploadRule::isPending(m_seams.programState.SignInStatus, state.AutoCount,
                                                           state.HandCount, state.FGbakTime);
            QString title;
            if (pending)
                title = state.FGbakTime + u" 定时上传数据已开启！"_s;
            else if (total == DailyLimit)
                title = u"今日上传次数已用完！"_s;
            else
                title = u"今日已上传：手动[%1]次，自动[%2]次 "_s.arg(state.HandCount).arg(state.AutoCount);
            m_seams.view.setHeadline(title, u"最近上传时间："_s + state.LastSendDate);
        }
        m_seams.view.balloon(u"数据成功上传！"_s);
    } else {
        m_seams.messages.information(u"上传数据错误！请检查并重新启动上传程序"_s);
    }
    m_seams.view.pause(1000);
    return stored;
}

bool UploadJob::RefuseWhenTheDayIsUsedUp()
{
    // Uploads by hand and automatic ones draw on the same limit, and reaching it exactly counts as
    // used up.
    if (m_seams.state.AutoCount + m_seams.state.HandCount < DailyLimit)
        return false;
    m_seams.messages.information(u"您的当天上传次数已用完！"_s);
    return true;
}

bool UploadJob::ConfirmManualUpload()
{
    if (RefuseWhenTheDayIsUsedUp())
        return false;
    const int automatic = m_seams.state.AutoCount;
    const int manual = m_seams.state.HandCount;
    QString question;
    // Two by hand and none automatic get the stronger warning; when a backup time is set, it also
    // says that the timed backup will be dropped.
    if (automatic == 0 && manual == 2) {
        const QString head = u"今日手动上传已达[%1]次，此次上传之后今天将不能再次上传！\r"_s.arg(manual);
        const QString time = m_seams.state.FGbakTime;
        question = head
            + (time.isEmpty() ? u" 现在您真的要上传数据吗？"_s
                              : time + u" 自动备份将被终止！ 现在您真的要上传数据吗？"_s);
    } else {
        question = u"今日上传次数：手动[%1]，自动[%2]\r现在您真的要上传数据吗？"_s.arg(manual).arg(automatic);
    }
    return m_seams.messages.question(question, AppMessageBox::DefaultButton::Yes);
}

void UploadJob::DeleteWorkFiles()
{
    const UploadState &state = m_seams.state;
    const WorkFolder folder = workFolder();
    folder.remove(state.FDBRarPath);
    folder.remove(state.FBackUpDBPath);
    // BackupFile throws when the name has fewer than two parts. This runs from the scope guard's
    // destructor, where an exception would end the program, so the size is tested first.
    if (state.objectNames.size() > 1)
        folder.remove(BackupFile());
}

// Two jobs in one host directory (the window's and one from cron) would
// share the work files and store each other's half-written archives; a
// database inside the work folder would be copied over, packed over or
// deleted as a work file. Either way nothing is touched.
bool UploadJob::Admit(FileLock &lock)
{
    const UploadState &state = m_seams.state;
    switch (lock.tryLock()) {
    case FileLock::Outcome::Acquired:
        break;
    case FileLock::Outcome::HeldElsewhere:
        m_seams.messages.information(u"另一个上传任务正在运行中！请等它完成后再上传。"_s);
        return false;
    // Failing to lock at all is an error for the starter, unlike a lock held by another job, which
    // is an ordinary refusal.
    case FileLock::Outcome::Unavailable:
        throw Exception(u"Cannot lock "_s + lock.path() + u": "_s + lock.errorString());
    }
    if (!WorkFolder::create(state.BackDir))
        throw Exception(u"Cannot create the directory "_s + state.BackDir);
    if (!workFolder().holdsDatabase())
        return true;
    m_seams.messages.information(u"数据库文件 "_s + m_seams.programState.LocalDataBaseFile + u" 位于备份工作目录 "_s
                                 + state.BackDir + u" 中，上传会覆盖或删除它。\r请将数据库移出该目录后再上传。"_s);
    return false;
}

// What a job that was killed left behind; every name is the job's own,
// and the database's backup lock only when the job's record names it.
void UploadJob::RemoveLeftovers()
{
    const UploadState &state = m_seams.state;
    const WorkFolder folder = workFolder();
    // Runs under this job's folder lock and before the job takes its own snapshot.
    for (const QString &line : lockCheck().runHoldingTheFolder(m_seams.programState))
        m_seams.view.log(line);
    // File names are appended to BackDir directly, so it has to end with a separator.
    folder.remove(state.BackDir + WorkCopyName);
    if (state.objectNames.size() > 1) {
        folder.remove(BackupFile());
        folder.remove(state.BackDir + EntryName());
    }
}

WorkFolder UploadJob::workFolder() const
{
    return WorkFolder(m_seams.state.BackDir, m_seams.programState.LocalDataBaseFile);
}

QString UploadJob::GetLocalIP()
{
    // Blocks until the lookup ends. The first IPv4 address in the resolver's order is taken; a
    // failed lookup has no addresses and gives an empty string.
    const QHostInfo host = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress &address : host.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return {};
}

std::int64_t UploadJob::FileSizeOf(const QString &path)
{
    const QFileInfo file(path);
    // A missing path or a directory counts as 0 bytes.
    return file.isFile() ? file.size() : 0;
}

std::int64_t UploadJob::MegabytesOf(std::int64_t bytes)
{
    constexpr std::int64_t Megabyte = 1024 * 1024;
    // Scaling first keeps the four decimals: 1 572 864 bytes give 15 000, which is 1.5 MB. The
    // product fits 64 bits up to more than 900 TB.
    const std::int64_t scaled = bytes * 10'000;
    std::int64_t quotient = scaled / Megabyte;
    // Doubling the remainder finds the half without fractions. 32 768 bytes are exactly 312.5 and
    // stay at the even 312; 98 304 bytes are 937.5 and go up to 938.
    const std::int64_t twiceRemainder = 2 * (scaled % Megabyte);
    if (twiceRemainder > Megabyte || (twiceRemainder == Megabyte && quotient % 2 != 0))
        ++quotient;
    return quotient;
}

bool UploadJob::WithinLimit(std::int64_t archiveBytes, std::int64_t limit)
{
    // Both sides are scaled by 10 000, so a limit of 50 MB is 500 000. Rounding lets an archive
    // pass that is up to 52 bytes over it; with 53 it becomes 500 001 and is refused.
    return MegabytesOf(archiveBytes) <= limit;
}

void UploadJob::Announce(const QString &text)
{
    m_seams.view.balloon(text);
    m_seams.view.stepProgress();
}

QString UploadJob::BaseName() const
{
    // Item 0 is the extension and item 1 the name before it, so a database file without an
    // extension has no item 1 and ends here with an exception.
    if (m_seams.state.objectNames.size() < 2)
        throw Exception(u"List index out of bounds (1)"_s);
    return m_seams.state.objectNames[1];
}

QString UploadJob::BackupFile() const
{
    return m_seams.state.BackDir + BaseName() + u".gbk"_s;
}

QString UploadJob::EntryName() const
{
    // For shop.FDB this is "shop.FDB", even when the archive is made from shop.gbk. An empty list
    // never yields a bare dot, since BaseName throws.
    return BaseName() + u'.' + m_seams.state.objectNames.value(0);
}
