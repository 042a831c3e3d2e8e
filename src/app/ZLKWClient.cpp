#include "ZLKWClient.h"

#include "AnsiCodePage.h"
#include "AppMessageBox.h"
#include "LocalDataBaseCheck.h"
#include "ProgramDirectory.h"
#include "SingleInstanceLock.h"
#include "TAppInfo.h"
#include "TQivAppInfo.h"
#include "TSetUpForm.h"

#include <QCheckBox>
#include <QFileInfo>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString ServerSideHint = u"请将本程序放在服务端安装目录下"_s;

} // namespace

ZLKWClient::ZLKWClient(Seams seams)
    : m_seams(std::move(seams))
{
}

int ZLKWClient::run()
{
    Admit();
    return 0;
}

bool ZLKWClient::Admit()
{
    return GuardSingleInstance() && CheckPlacement() && LocateDataBase() && EnsureLogin();
}

bool ZLKWClient::GuardSingleInstance()
{
    if (m_seams.instanceLock.tryAcquire())
        return true;
    m_seams.messages.information(u"软件已经在运行中！不能同时运行"_s);
    return false;
}

bool ZLKWClient::CheckPlacement()
{
    m_state.AppPath = TQivAppInfo(m_seams.programFile).AppPath();
    // The host's texts are in its code page; it must be in force before
    // the first setting is read.
    AnsiCodePage::setName(TAppInfo(m_seams.programFile).AnsiCodePageName().toLatin1());
    if (QFileInfo::exists(ProgramDirectory::file(m_state.AppPath, u"System.ini"_s)))
        return true;
    m_seams.messages.information(u"请将本程序放入翎舟管理系统安装目录！\r如：D:\\翎舟XX管理系统\\"_s);
    return false;
}

bool ZLKWClient::LocateDataBase()
{
    const TQivAppInfo hostSettings(m_seams.programFile);
    hostSettings.SetDataBaseFileName(false);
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
