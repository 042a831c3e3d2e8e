/*
 * Carries out one upload from the console, with run() as the outer error boundary and upload()
 * doing the work. upload() first settles everything local (program directory, database file,
 * Firebird tools), then builds the connection, view and job around one shared UploadState, signs
 * in, checks the day's upload counts and starts the job. Each failed check prints its own message
 * and returns 1 at once.
 */
#include "tool/UploadCommand.h"

#include "common/AnsiCodePage.h"
#include "common/Exception.h"
#include "platform/ConsoleMessageBox.h"
#include "platform/ProgramControl.h"
#include "platform/ProgramDirectory.h"
#include "platform/WorkstationId.h"

#include "settings/LocalDataBaseCheck.h"
#include "settings/ProgramState.h"
#include "settings/TAppInfo.h"
#include "settings/TQivAppInfo.h"

#include "service/TClientRuleClient.h"
#include "service/TConnectionModule.h"
#include "service/TLogRuleClient.h"

#include "backup/FirebirdTools.h"
#include "backup/SplitFileName.h"
#include "backup/UploadJob.h"
#include "backup/UploadState.h"
#include "backup/WorkFolder.h"

#include "tool/ConsoleJobView.h"

#include <QFileInfo>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

// Not a process to be stopped halfway by a program-control request: the
// job itself decides when to end.
class ConsoleProgramControl final : public ProgramControl
{
public:
    int exec() override { return 0; }
    void terminate() override { m_terminating = true; }
    bool isTerminating() const override { return m_terminating; }
    // Only raises the flag that isTerminating() reports; nothing is started again.
    void restart() override { terminate(); }
    // The tool never updates itself.
    bool handOver(std::chrono::milliseconds) override { return false; }

private:
    bool m_terminating = false;
};

} // namespace

UploadCommand::UploadCommand(QTextStream &out, QTextStream &err, QString programFile)
    : m_out(out)
    , m_err(err)
    , m_programFile(std::move(programFile))
{
}

// Every error is said on the error stream and ends the command with exit
// code 1; one before the job has the text as it is, one in the job
// follows the window's "备份出错！".
int UploadCommand::run(bool automatic, bool answerYes)
{
    // Built outside the try block so that the handler below can still print through it.
    ConsoleMessageBox messages(m_err, answerYes);
    try {
        return upload(messages, automatic);
    } catch (const AbortException &) {
        // Ends with code 1 and prints nothing here, unlike the handler for Exception.
        return 1;
    } catch (const Exception &error) {
        messages.information(error.message());
        return 1;
    }
}

int UploadCommand::upload(ConsoleMessageBox &messages, bool automatic)
{
    ConsoleProgramControl program;
    const TAppInfo settings(m_programFile);
    AnsiCodePage::setName(settings.AnsiCodePageName().toLatin1());

    ProgramState programState;
    programState.AppPath = settings.AppPath();
    // The presence of System.ini is the test for being in an installation directory; without it no
    // later step is tried.
    if (!QFileInfo::exists(ProgramDirectory::file(programState.AppPath, u"System.ini"_s))) {
        messages.information(u"请将本程序放入翎舟管理系统安装目录！\r如：D:\\翎舟XX管理系统\\"_s);
        return 1;
    }
    const TQivAppInfo hostSettings(m_programFile);
    hostSettings.SetDataBaseFileName(false, messages);
    const LocalDataBaseCheck check = LocalDataBaseCheck::of(hostSettings.DataBaseFile(), programState.AppPath);
    // Both tests are needed: the verdict must accept the path, and a regular file must exist
    // there, so a directory of that name is refused too.
    if (check.verdict != LocalDataBaseCheck::Verdict::Candidate || !QFileInfo(check.candidate).isFile()) {
        messages.information(u"找不到路径："_s + check.candidate + u"文件\r请将本程序放在服务端安装目录下"_s);
        return 1;
    }
    programState.LocalDataBaseFile = check.candidate;

    // Lives longer than the view and the job declared below, which work on it; the view holds it
    // by reference.
    UploadState state;
    state.LoginName = settings.LoginName();
    state.FGbakTime = settings.GbakTime();
    state.IsCheckDataBase = settings.IsCheckDB();
    state.objectNames = SplitFileName(programState.LocalDataBaseFile);
    // Relies on AppPath ending with a separator, as none is added here.
    state.BackDir = programState.AppPath + u"BackUp/"_s;
    WorkFolder::create(state.BackDir);
    const std::optional<QString> firebird = FirebirdTools::instanceDirectory(settings.FirebirdInstance());
    if (!firebird) {
        messages.information(u"此计算机未安装Firebird"_s);
        return 1;
    }
    state.Gfix = FirebirdTools::gfix(*firebird);
    state.Gbak = FirebirdTools::gbak(*firebird);
    state.Nbackup = FirebirdTools::nbackup(*firebird);

    TConnectionModule connection(messages, m_programFile);
    // Closes the connection on every way out, early returns and exceptions included. Declared
    // after connection but before view and job, it runs when those two are already gone and
    // connection still exists.
    const auto closing = qScopeGuard([&connection] { connection.CloseServiceConnection(); });
    ConsoleJobView view(m_out, m_err, state, connection);
    UploadJob job({state, view, messages, program, connection, programState, m_programFile});
    // Before the sign-in, which may fail: a lock a killed job left grows
    // the database's delta file until it is released.
    job.ReleaseRecordedLock();
    // The prefix for job errors applies from here on; an Exception from ReleaseRecordedLock()
    // above still reaches run() and is printed without it.
    try {
        connection.ReConnectDataBase();
        // ReConnectDataBase() can return without a usable connection, so this is tested before the
        // rule clients are given it.
        if (!connection.ServiceConnection()) {
            messages.information(u"本地网络和服务器不通请检查！"_s);
            return 1;
        }
        QString message;
        QDateTime serviceDate;
        if (!TClientRuleClient(connection.ServiceConnection())
                 .CheckUser(state.LoginName, settings.LogoinPassword(), WorkstationId::current(), message,
                            programState.SignInStatus, serviceDate)) {
            messages.information(message);
            return 1;
        }
        // Fills both counts before either branch below, and needs the sign-in to have succeeded.
        TLogRuleClient(connection.ServiceConnection())
            .GetTodayUploadTimes(state.LoginName, state.AutoCount, state.HandCount);
        if (automatic) {
            // An automatic upload runs only when none was made today and fewer than three were
            // made in all. With 0 automatic and 2 manual it goes ahead; 0 and 3 is refused by the
            // total, and 1 and 0 by the first test.
            if (state.AutoCount != 0 || state.AutoCount + state.HandCount >= 3) {
                messages.information(u"今日自动上传已完成或上传次数已用完"_s);
                return 1;
            }
        } else if (!job.ConfirmManualUpload()) {
            return 1;
        }
        // Turns the job's success into the exit code: true gives 0, false gives 1.
        return job.RunUpload(automatic ? UploadJob::AutomaticType : UploadJob::ManualType) ? 0 : 1;
    } catch (const AbortException &) {
        // Passed on to run() so that an abort ends quietly instead of being reported as a backup
        // error by the next handler.
        throw;
    } catch (const Exception &error) {
        messages.information(u"备份出错！"_s + u'\r' + error.message());
        return 1;
    }
}
