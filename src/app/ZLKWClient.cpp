#include "app/ZLKWClient.h"

#include "common/AnsiCodePage.h"
#include "common/Exception.h"
#include "platform/AppMessageBox.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/ProgramControl.h"
#include "platform/ProgramDirectory.h"
#include "platform/SingleInstanceLock.h"
#include "platform/WorkstationId.h"

#include "settings/LocalDataBaseCheck.h"
#include "settings/TAppInfo.h"
#include "settings/TQivAppInfo.h"

#include "service/ErrorTranslation.h"
#include "service/TClientRuleClient.h"
#include "service/TConnectionModule.h"

#include "backup/BackupLockCheck.h"
#include "backup/FirebirdTools.h"

#include "app/TMainForm.h"
#include "app/ZLKWApplication.h"
#include "app/dialogs/TSetUpForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString ServerSideHint = u"请将本程序放在服务端安装目录下"_s;

} // namespace

ZLKWClient::ZLKWClient(Seams seams)
    : m_seams(std::move(seams))
{
}

ZLKWClient::~ZLKWClient() = default;

int ZLKWClient::run()
{
    if (!Start())
        return 0;
    // The window is made and filled by now; this is the loop's first turn.
    QTimer::singleShot(0, [this] { ReportStart(); });
    if (m_probation == UpdateProbation::Verdict::OnProbation)
        QTimer::singleShot(ProgramControl::HandOverWatch,
                           [programFile = m_seams.programFile] { UpdateProbation::settle(programFile); });
    m_seams.program.exec();
    return 0;
}

// No event loop runs yet to hand an error to the translation: a host file
// that cannot be read or deciphered, say, is reported here, once, and the
// program ends as after any other refusal.
bool ZLKWClient::Start()
{
    try {
        return Admit() && SignIn();
    } catch (const AbortException &) {
        return false;
    } catch (const Exception &error) {
        if (m_module)
            m_module->AppEventsException(error);
        else
            m_seams.messages.information(ErrorTranslation::translate(error.message()).text);
        return false;
    }
}

bool ZLKWClient::Admit()
{
    if (!GuardSingleInstance() || !CheckPlacement() || !LocateDataBase())
        return false;
    ReleaseLeftLock();
    return EnsureLogin();
}

// Before the sign-in, which may fail for the whole day: a backup lock a
// killed job left grows its delta file until it is released.
void ZLKWClient::ReleaseLeftLock()
{
    const std::optional<QString> firebird
        = FirebirdTools::instanceDirectory(TAppInfo(m_seams.programFile).FirebirdInstance());
    if (!firebird)
        return;
    BackupLockCheck check({m_seams.programFile, m_state.AppPath + u"BackUp/"_s, m_state.LocalDataBaseFile,
                           FirebirdTools::nbackup(*firebird)},
                          m_seams.messages);
    for (const QString &line : check.run(m_state))
        qInfo().noquote() << line;
}

bool ZLKWClient::GuardSingleInstance()
{
    if (!m_seams.instanceLock.tryAcquire()) {
        m_seams.messages.information(u"软件已经在运行中！不能同时运行"_s);
        return false;
    }
    // Before anything of this version that may fail: a new version whose
    // last start did not last gives way to the program it replaced.
    m_probation = UpdateProbation::atStart(m_seams.programFile);
    if (m_probation == UpdateProbation::Verdict::Restored) {
        m_seams.program.restart();
        return false;
    }
    return true;
}

// To the instance that updated the program and waits to know that the new
// version runs. Only into the file it made: never one this would create.
void ZLKWClient::ReportStart() const
{
    if (m_seams.startReportFile.isEmpty())
        return;
    QFile report(m_seams.startReportFile);
    if (report.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
        report.write("up\n");
}

bool ZLKWClient::CheckPlacement()
{
    m_state.AppPath = TQivAppInfo(m_seams.programFile).AppPath();
    // The host's texts are in its code page; it must be in force before
    // the first setting is read.
    AnsiCodePage::setName(TAppInfo(m_seams.programFile).AnsiCodePageName().toLatin1());
    if (QFileInfo::exists(ProgramDirectory::file(m_state.AppPath, u"System.ini"_s))) {
        RestrictClientSettings();
        return true;
    }
    m_seams.messages.information(u"请将本程序放入翎舟管理系统安装目录！\r如：D:\\翎舟XX管理系统\\"_s);
    return false;
}

// A zlkw.ini an operator made or copied may be readable by every user of
// the machine, with the login's cipher text in it.
void ZLKWClient::RestrictClientSettings() const
{
    const QString settings = TAppInfo(m_seams.programFile).ClientFile();
    if (OwnerOnlyFile::restrict(settings))
        qWarning().noquote() << settings + u" 可被其他用户读取，已改为仅本用户可读写"_s;
}

bool ZLKWClient::LocateDataBase()
{
    const TQivAppInfo hostSettings(m_seams.programFile);
    hostSettings.SetDataBaseFileName(false, m_seams.messages);
    const QString location = hostSettings.DataBaseFile();

    const auto check = LocalDataBaseCheck::of(location, m_state.AppPath);
    if (check.verdict == LocalDataBaseCheck::Verdict::NotLocal) {
        m_seams.messages.information(u"数据库路径:"_s + location + u"\r不是本地数据库，无法上传数据。\r"_s
                                     + ServerSideHint);
        return false;
    }
    if (!QFileInfo(check.candidate).isFile()) {
        m_seams.messages.information(u"找不到路径："_s + check.candidate + u"文件\r"_s + ServerSideHint);
        return false;
    }
    m_state.LocalDataBaseFile = check.candidate;
    return true;
}

bool ZLKWClient::EnsureLogin()
{
    const TAppInfo appInfo(m_seams.programFile);
    if (!appInfo.LoginName().isEmpty() && !appInfo.LogoinPassword().isEmpty())
        return true;
    TSetUpForm form(m_seams.messages, m_seams.program, m_seams.programFile);
    form.FIsFristLoad = true;
    form.chkAutoStart->setChecked(true);
    return form.exec() == QDialog::Accepted;
}

TMainForm *ZLKWClient::SignIn()
{
    CreateConnectionModule();
    if (!m_module->ServiceConnection()) {
        m_state.SignInStatus = -1;
        return CreateMainWindow();
    }
    const TAppInfo settings(m_seams.programFile);
    QString message;
    QDateTime serviceDate;
    try {
        if (TClientRuleClient(m_module->ServiceConnection())
                .CheckUser(settings.LoginName(), settings.LogoinPassword(), WorkstationId::current(), message,
                           m_state.SignInStatus, serviceDate))
            return CreateMainWindow();
    } catch (const Exception &error) {
        // No event loop runs yet to hand the error to the translation, and
        // the call never said no: the connection broke under it. The shop
        // keeps its client, as after a failed connect; the re-join comes later.
        m_module->AppEventsException(error);
        m_module->CloseServiceConnection();
        m_state.SignInStatus = -1;
        return CreateMainWindow();
    }
    m_seams.messages.information(message);
    if (m_state.SignInStatus == -2) {
        TSetUpForm form(m_seams.messages, m_seams.program, m_seams.programFile);
        form.FIsFristLoad = false;
        form.exec();
    }
    return nullptr;
}

// From here on every error no code path handles goes to the translation.
void ZLKWClient::CreateConnectionModule()
{
    m_module = std::make_unique<TConnectionModule>(m_seams.messages, m_seams.programFile);
    ZLKWApplication::setErrorHandler(
        [module = m_module.get()](const Exception &error) { module->AppEventsException(error); });
    try {
        m_module->DataModuleCreate();
    } catch (...) {
        m_module->CloseServiceConnection();
    }
}

TMainForm *ZLKWClient::CreateMainWindow()
{
    m_form = std::make_unique<TMainForm>(
        TMainForm::Seams{m_seams.messages, m_seams.program, m_seams.clock, *m_module, m_state, m_seams.programFile});
    m_form->show();
    return m_form.get();
}
