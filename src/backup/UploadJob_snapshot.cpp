// The snapshot stage: a copy of the live database that restores (taken
// under its backup lock where the Firebird server holds it), checked with
// gfix and backed up with gbak when checking is on.
#include "backup/UploadJob.h"

#include "common/Exception.h"
#include "platform/AppMessageBox.h"
#include "platform/ProgramControl.h"

#include "settings/ProgramState.h"
#include "settings/TAppInfo.h"
#include "settings/TQivAppInfo.h"

#include "backup/BackupLockCheck.h"
#include "backup/CommonUnt.h"
#include "backup/FirebirdFailure.h"
#include "backup/FirebirdTools.h"
#include "backup/LiveSnapshot.h"
#include "backup/UploadJobView.h"
#include "backup/UploadState.h"
#include "backup/WorkFolder.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

bool UploadJob::BackUpDataBase(Values &values)
{
    UploadState &state = m_seams.state;
    const QString database = m_seams.programState.LocalDataBaseFile;
    if (!QFileInfo(database).isFile()) {
        m_seams.messages.information(u"备份文件不存在！请检查配置路径的文件 并重新启动程序"_s);
        m_seams.program.terminate();
        return false;
    }
    Announce(u"拷贝临时文件"_s);
    m_seams.view.setInfo(u"正在拷贝临时文件！"_s);
    m_seams.view.breathe();
    state.FBackUpDBPath = state.BackDir + WorkCopyName;
    const WorkFolder folder = workFolder();
    try {
        const QProcessEnvironment tools = toolEnvironment();
        // A failed copy, or a torn one, must not be packed and uploaded as if it were the database.
        const LiveSnapshot::Copy copy = liveSnapshot(folder).take(state.FBackUpDBPath);
        m_seams.view.log(copy.note);
        if (!copy.alarm.isEmpty())
            m_seams.messages.information(copy.alarm);
        values.DataBaseTime = copy.modified;
        if (!state.IsCheckDataBase)
            return true;
        // A backup left by an earlier job must never pass for this job's.
        folder.remove(BackupFile());

        Announce(u"正在检测数据库"_s);
        m_seams.view.setInfo(u"正在检测数据安全性！"_s);
        m_seams.view.setDescription(u"如果数据库不健康！将影响您的使用速度"_s);
        m_seams.view.breathe();
        if (!Validate(tools, values))
            return true;

        Announce(u"正在备份数据库"_s);
        m_seams.view.setInfo(u"正在备份数据！"_s);
        m_seams.view.setDescription(u"备份可能需要几分钟时间！请耐心等待"_s);
        m_seams.view.breathe();
        BackUpCopy(tools, values);
        m_seams.view.setDescription(QString());
        return true;
    } catch (const Exception &error) {
        m_seams.messages.information(u"文件异常:"_s + error.message());
        return false;
    }
}

// gfix gets the account as gbak does: through a server installation it is
// refused without one. Only damage is reported as damage; a check that
// could not run says why.
bool UploadJob::Validate(const QProcessEnvironment &tools, Values &values)
{
    const UploadState &state = m_seams.state;
    const ToolOutcome run
        = RunTool(state.Gfix, {u"-v"_s, u"-full"_s, state.FBackUpDBPath}, tools,
                  TAppInfo(m_seams.programFile).GfixDeadline().forSize(FileSizeOf(state.FBackUpDBPath)));
    values.ToolMessage = run.output;
    if (run.succeeded && !FirebirdTools::validationFoundErrors(run.output))
        return true;
    if (FirebirdFailure::of(run) == FirebirdFailure::Cause::DatabaseDamaged) {
        values.Remark = u"数据库错误"_s;
        m_seams.messages.information(u"数据库可能存在错误！请尽快联系翎舟软件"_s);
    } else {
        values.Remark = u"数据库未能检测"_s;
        m_seams.messages.information(u"无法检测数据库！将上传未经检测的数据\r失败原因："_s
                                     + FirebirdFailure::reason(run, state.Gfix));
    }
    return false;
}

void UploadJob::BackUpCopy(const QProcessEnvironment &tools, Values &values)
{
    const UploadState &state = m_seams.state;
    const WorkFolder folder = workFolder();
    folder.checkTarget(BackupFile(), state.FBackUpDBPath);
    WorkFolder::reserve(BackupFile());
    const ToolOutcome run
        = RunTool(state.Gbak, {u"-backup"_s, u"-v"_s, u"-t"_s, u"-ignore"_s, state.FBackUpDBPath, BackupFile()}, tools,
                  TAppInfo(m_seams.programFile).GbakDeadline().forSize(FileSizeOf(state.FBackUpDBPath)));
    values.ToolMessage = run.output;
    if (run.succeeded) {
        values.Remark = u"数据已备份"_s;
        return;
    }
    m_seams.messages.information(u"备份数据失败！ 将上传备份前的数据\r失败原因："_s
                                 + FirebirdFailure::reason(run, state.Gbak));
    folder.remove(BackupFile());
    values.Remark = u"备份数据库失败"_s;
}

void UploadJob::ReleaseRecordedLock()
{
    // A job under way holds its work folder, and releases what it finds itself.
    for (const QString &line : lockCheck().run(m_seams.programState))
        m_seams.view.log(line);
}

BackupLockCheck UploadJob::lockCheck() const
{
    const UploadState &state = m_seams.state;
    return BackupLockCheck({m_seams.programFile, state.BackDir, m_seams.programState.LocalDataBaseFile, state.Nbackup},
                           m_seams.messages);
}

QProcessEnvironment UploadJob::toolEnvironment() const
{
    const TQivAppInfo hostSettings(m_seams.programFile);
    return FirebirdTools::withAccount(hostSettings.DBUserName(), hostSettings.DBPassword());
}

LiveSnapshot UploadJob::liveSnapshot(const WorkFolder &folder) const
{
    const QString &database = m_seams.programState.LocalDataBaseFile;
    return LiveSnapshot(folder, database,
                        LiveSnapshot::configuredTools(m_seams.programFile, m_seams.state.Nbackup, database),
                        m_seams.state.BackDir + LockRecordName);
}
