// The snapshot stage: a copy of the live database, checked with gfix and
// backed up with gbak when checking is on.
#include "AppMessageBox.h"
#include "CommonUnt.h"
#include "Exception.h"
#include "FirebirdTools.h"
#include "ProgramControl.h"
#include "ProgramState.h"
#include "TQivAppInfo.h"
#include "UploadJob.h"
#include "UploadJobView.h"
#include "UploadState.h"
#include "WorkFolder.h"

#include <QFile>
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
        // A failed copy must not be packed and uploaded as if it were the database.
        values.DataBaseTime = folder.copyDatabase(state.FBackUpDBPath);
        if (!state.IsCheckDataBase)
            return true;
        // A backup left by an earlier job must never pass for this job's.
        folder.remove(BackupFile());

        Announce(u"正在检测数据库"_s);
        m_seams.view.setInfo(u"正在检测数据安全性！"_s);
        m_seams.view.setDescription(u"如果数据库不健康！将影响您的使用速度"_s);
        const TQivAppInfo hostSettings(m_seams.programFile);
        m_seams.view.breathe();

        values.ToolMessage.clear();
        const bool valid = RunCommand(state.Gfix, {u"-v"_s, u"-full"_s, state.FBackUpDBPath}, values.ToolMessage)
            && !FirebirdTools::validationFoundErrors(values.ToolMessage);
        if (!valid) {
            values.Remark = u"数据库错误"_s;
            m_seams.messages.information(u"数据库可能存在错误！请尽快联系翎舟软件"_s);
            return true;
        }

        Announce(u"正在备份数据库"_s);
        m_seams.view.setInfo(u"正在备份数据！"_s);
        m_seams.view.setDescription(u"备份可能需要几分钟时间！请耐心等待"_s);
        m_seams.view.breathe();
        values.ToolMessage.clear();
        folder.checkTarget(BackupFile(), state.FBackUpDBPath);
        WorkFolder::reserve(BackupFile());
        const QStringList arguments{u"-backup"_s, u"-v"_s, u"-t"_s, u"-ignore"_s, state.FBackUpDBPath, BackupFile()};
        if (RunCommand(state.Gbak, arguments, values.ToolMessage,
                       FirebirdTools::withAccount(hostSettings.DBUserName(), hostSettings.DBPassword()))) {
            values.Remark = u"数据已备份"_s;
        } else {
            m_seams.messages.information(u"备份数据失败！ 将上传备份前的数据\r失败原因：数据帐户密码有误"_s);
            folder.remove(BackupFile());
            values.Remark = u"备份数据库失败"_s;
        }
        m_seams.view.setDescription(QString());
        return true;
    } catch (const Exception &error) {
        m_seams.messages.information(u"文件异常:"_s + error.message());
        return false;
    }
}
