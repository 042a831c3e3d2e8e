#include "common/TQivSystem.h"
#include "platform/SingleInstanceLock.h"

#include "settings/TAppInfo.h"

#include "app/TMainForm.h"
#include "app/ZLKWApplication.h"
#include "app/ZLKWClient.h"
#include "app/dialogs/TSetUpForm.h"

#include "support/FakeClock.h"
#include "support/FakeProgramControl.h"
#include "support/HostDirectory.h"
#include "support/ModalDriver.h"
#include "support/RecordingMessageBox.h"
#include "support/StandinService.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Closing line of the database location refusals; the expected texts put it behind a carriage
// return.
const QString ServerSideHint = u"请将本程序放在服务端安装目录下"_s;

// GoogleTest builds a new fixture for each test, so files and recorded messages do not carry over.
// A derived fixture can build its client from these members, because base members are constructed
// first and destroyed last.
class ProgramEntry : public ::testing::Test
{
protected:
    // Writes a host with a local database and a stored login. The location goes behind File=
    // unchanged, so an empty one leaves the key without a value.
    void installHost(const QString &location)
    {
        dir.writeAnsi(u"System.ini"_s, u"[DataBase]\r\nType=0\r\nFile="_s + location + u"\r\n"_s);
        // Both login keys are filled so that the first-start dialog stays away. Tests that want
        // the dialog overwrite this file with one of the keys left out.
        dir.writeAnsi(u"zlkw.ini"_s, u"[LOGIN]\nLoginName=店长\nLogoinPassword=5C657BB217ED2C76\n"_s);
    }

    // Runs the checks with a new client per call, so a test can change the files or the current
    // directory and try again. The shared instanceLock must not turn away a later call in the same
    // test.
    bool admit()
    {
        ZLKWClient client({messages, program, instanceLock, clock, dir.programFile()});
        const bool admitted = client.Admit();
        // Copied out because the client ends with this function, while the tests look at the state
        // afterwards.
        state = client.state();
        return admitted;
    }

    HostDirectory dir;
    RecordingMessageBox messages;
    FakeProgramControl program;
    FakeClock clock;
    SingleInstanceLock instanceLock{u"ZLKWClient"_s};
    // Result of the latest admit(). Tests that build their own ZLKWClient ask that client for its
    // state instead.
    ProgramState state;
};

// A relative location is completed with the program directory. The file holds a mere word, so
// admission depends on its being there and not on its being a real database.
TEST_F(ProgramEntry, AdmitsALocalDatabaseNextToTheHostSystem)
{
    dir.writeBytes(u"数据/店铺.FDB"_s, "firebird");
    installHost(u"数据/店铺.FDB"_s);
    EXPECT_TRUE(admit());
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(state.AppPath, dir.path());
    EXPECT_EQ(state.LocalDataBaseFile, dir.filePath(u"数据/店铺.FDB"_s));
    // -1 stands until a sign-in has been tried; an unreachable service leaves the same value.
    EXPECT_EQ(state.SignInStatus, -1);
}

TEST_F(ProgramEntry, AdmitsAnAbsolutePathAndAPathBehindADottedAddress)
{
    dir.writeBytes(u"DB.FDB"_s, "firebird");
    installHost(dir.filePath(u"DB.FDB"_s));
    EXPECT_TRUE(admit());
    EXPECT_EQ(state.LocalDataBaseFile, dir.filePath(u"DB.FDB"_s));

    // Relative to the current directory, not to the program directory.
    const QTemporaryDir elsewhere;
    // The file exists before both attempts, so their different outcomes come from the current
    // directory alone.
    dir.writeBytes(u"sub/DB.FDB"_s, "firebird");
    installHost(u"192.168.0.8:sub/DB.FDB"_s);
    // setCurrent acts on the whole process. The assertion stops the test if it fails, since the
    // next result would mean nothing.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    EXPECT_FALSE(admit());
    EXPECT_EQ(messages.texts().back(), u"找不到路径：sub/DB.FDB文件\r"_s + ServerSideHint);
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_TRUE(admit());
    EXPECT_EQ(state.LocalDataBaseFile, u"sub/DB.FDB"_s);
}

// A second lock object with the same name plays the other running program. No host files are
// written, yet the one message is about the running instance, and AppPath is still empty: the lock
// is checked before the directory.
TEST_F(ProgramEntry, RefusesASecondInstanceBeforeTouchingAnything)
{
    SingleInstanceLock running(u"ZLKWClient"_s);
    ASSERT_TRUE(running.tryAcquire());
    EXPECT_FALSE(admit());
    EXPECT_EQ(messages.texts(), QStringList{u"软件已经在运行中！不能同时运行"_s});
    EXPECT_EQ(state.AppPath, QString());
}

// One location the start must refuse, with the text it must show.
struct Refusal
{
    const char *name;
    QString location;
    // May contain <dir> for the program directory, which is not known yet when the parameters are
    // built; the test body fills it in.
    QString message;
};

// The case's name, for the test list, rather than the struct's bytes.
void PrintTo(const Refusal &refusal, std::ostream *out)
{
    *out << refusal.name;
}

class ProgramEntryRefusal : public ProgramEntry, public ::testing::WithParamInterface<Refusal>
{
};

// value(0) gives an empty string when nothing was shown, so a missing message fails the comparison
// instead of reading past the list. The message is copied first because replace() changes the
// string it is called on.
TEST_P(ProgramEntryRefusal, ShowsItsTextAndEnds)
{
    installHost(GetParam().location);
    EXPECT_FALSE(admit());
    EXPECT_EQ(messages.texts().value(0), QString(GetParam().message).replace(u"<dir>"_s, dir.path()));
    EXPECT_EQ(state.LocalDataBaseFile, QString());
}

// A host name before a drive is refused as not local, even localhost. A relative path is shown
// behind the program directory with forward slashes, a drive path as written. Without a location
// the directory itself remains as the path, and that is refused too. Test names allow letters,
// digits and underscores, hence the replaced spaces.
INSTANTIATE_TEST_SUITE_P(
    Locations, ProgramEntryRefusal,
    ::testing::Values(
        Refusal{"host in front of a drive", u"localhost:C:\\Data\\DB.FDB"_s,
                u"数据库路径:localhost:C:\\Data\\DB.FDB\r不是本地数据库，无法上传数据。\r"_s + ServerSideHint},
        Refusal{"missing relative file", u"Data\\DB.FDB"_s, u"找不到路径：<dir>Data/DB.FDB文件\r"_s + ServerSideHint},
        Refusal{"missing drive path", u"D:\\翎舟超市管理系统\\Data\\SHOP.FDB"_s,
                u"找不到路径：D:\\翎舟超市管理系统\\Data\\SHOP.FDB文件\r"_s + ServerSideHint},
        Refusal{"no location at all", QString(), u"找不到路径：<dir>文件\r"_s + ServerSideHint}),
    [](const auto &test) { return QString::fromLatin1(test.param.name).replace(u' ', u'_').toStdString(); });

// Host files the start cannot use: plain text where the host keeps cipher
// text. No event loop runs yet; the error is said once, through the
// translation, and the program ends with exit code 0 as after a refusal.
struct BrokenHost
{
    // Used directly as the test name, so it has to consist of letters, digits and underscores.
    const char *name;
    QString systemIni;
    QString message;
};

void PrintTo(const BrokenHost &host, std::ostream *out)
{
    *out << host.name;
}

class ProgramEntryBrokenHost : public ProgramEntry, public ::testing::WithParamInterface<BrokenHost>
{
};

// Comparing the whole list, not just its first entry, is what proves that the error is said once.
TEST_P(ProgramEntryBrokenHost, SaysTheErrorOnceAndEndsWithExitCodeZero)
{
    dir.writeAnsi(u"System.ini"_s, GetParam().systemIni);
    EXPECT_EQ(ZLKWClient({messages, program, instanceLock, clock, dir.programFile()}).run(), 0);
    EXPECT_EQ(messages.texts(), QStringList{GetParam().message});
}

// Type decides which key is read as cipher text: ID for 1, PWD for 2 and Path1 for 4. Each holds
// something that is not hexadecimal, and all three end in the same text.
INSTANTIATE_TEST_SUITE_P(Files, ProgramEntryBrokenHost,
                         ::testing::Values(BrokenHost{"address_service_id_in_plain_text",
                                                      u"[DataBase]\r\nType=1\r\nID=zz\r\nPath=http://127.0.0.1:1\r\n"_s,
                                                      u"其它错误: \r错误：不是十六进制的字符串！"_s},
                                           BrokenHost{"publisher_password_in_plain_text",
                                                      u"[DataBase]\r\nType=2\r\nFile=DB.FDB\r\nPWD=店长密码\r\n"_s,
                                                      u"其它错误: \r错误：不是十六进制的字符串！"_s},
                                           BrokenHost{"transfer_client_second_path_in_plain_text",
                                                      u"[DataBase]\r\nType=4\r\nPath1=http://127.0.0.1:1\r\n"_s,
                                                      u"其它错误: \r错误：不是十六进制的字符串！"_s}),
                         [](const auto &test) { return std::string(test.param.name); });

// No System.ini is written, so the directory does not count as a host installation.
TEST_F(ProgramEntry, RefusesToRunAwayFromTheHostSystemWithExitCodeZero)
{
    EXPECT_EQ(ZLKWClient({messages, program, instanceLock, clock, dir.programFile()}).run(), 0);
    EXPECT_EQ(messages.texts().value(0), u"请将本程序放入翎舟管理系统安装目录！\r如：D:\\翎舟XX管理系统\\"_s);
}

// A zlkw.ini the operator made readable by everyone is the owner's alone
// from the first start on.
TEST_F(ProgramEntry, MakesASettingsFileOthersCanReadTheOwnersAlone)
{
    dir.writeBytes(u"DB.FDB"_s, "firebird");
    installHost(u"DB.FDB"_s);
    const QString settings = dir.filePath(u"zlkw.ini"_s);
    // Group and others get read access here; admission alone has to take it away, without any
    // save.
    QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_TRUE(admit());
    // Qt reports the current user's rights in separate User bits besides the Owner bits. They are
    // masked out so that the comparison covers owner, group and others.
    EXPECT_EQ(QFile::permissions(settings) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

// The fixture is copied byte for byte, so a wrong decoding would garble the path in the message.
// No login is stored either: the location is judged before the login is asked for.
TEST_F(ProgramEntry, ReadsTheHostFileInGbkWithAChinesePath)
{
    dir.copyFixture(u"host/System.ini"_s, u"System.ini"_s);
    EXPECT_FALSE(admit());
    EXPECT_EQ(messages.texts().value(0), u"找不到路径：D:\\翎舟超市管理系统\\Data\\SHOP.FDB文件\r"_s + ServerSideHint);
}

TEST_F(ProgramEntry, AsksForTheLoginOnFirstStartAndEndsSilentlyWhenCancelled)
{
    dir.writeBytes(u"DB.FDB"_s, "firebird");
    installHost(u"DB.FDB"_s);
    // Replaces the complete file from installHost with one that lacks LoginName, which brings up
    // the dialog.
    dir.writeUtf8(u"zlkw.ini"_s, u"[LOGIN]\nLogoinPassword=5C657BB217ED2C76\n"_s);
    bool autoStartTicked = false;
    // A failed ASSERT in here leaves just the lambda, not the test. The box is read while the
    // dialog is still open.
    whenModalShown([&](QWidget *modal) {
        auto *form = qobject_cast<TSetUpForm *>(modal);
        ASSERT_NE(form, nullptr);
        autoStartTicked = form->chkAutoStart->isChecked();
        form->bbtnExit->click();
    });
    ZLKWClient client({messages, program, instanceLock, clock, dir.programFile()});
    EXPECT_FALSE(client.Admit());
    // The file has no autostart setting; on a first start the dialog offers it ticked.
    EXPECT_TRUE(autoStartTicked);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The stored name is already in the dialog, so typing the password is enough to save and to go on
// with the same Admit call.
TEST_F(ProgramEntry, GoesOnOnceTheFirstStartDialogSavedTheLogin)
{
    dir.writeBytes(u"DB.FDB"_s, "firebird");
    installHost(u"DB.FDB"_s);
    dir.writeAnsi(u"zlkw.ini"_s, u"[LOGIN]\nLoginName=店长\n"_s);
    whenModalShown([](QWidget *modal) {
        auto *form = qobject_cast<TSetUpForm *>(modal);
        ASSERT_NE(form, nullptr);
        form->edtPassword->setText(u"密码"_s);
        form->bbtnSave->click();
    });
    ZLKWClient client({messages, program, instanceLock, clock, dir.programFile()});
    EXPECT_TRUE(client.Admit());
    // Read anew from disk, to see what was saved rather than what the client holds.
    const TAppInfo stored(dir.programFile());
    EXPECT_EQ(stored.LoginName(), u"店长"_s);
    // The login name is appended before enciphering: 密码 and 店长 are stored as the cipher text of
    // 密码店长.
    EXPECT_EQ(stored.LogoinPassword(), TQivSystem().PowerEncry(u"密码店长"_s, u"quilt"_s));
    EXPECT_TRUE(stored.IsAutoStart());
}

// Steps after the checks: connect, sign in, open the main window.
class ProgramEntrySignIn : public ProgramEntry
{
protected:
    // Leaves the service stopped; a test that wants it reachable starts it before taking its
    // address. System.ini has no Type here, and the database still counts as local.
    void SetUp() override
    {
        service.addAccount(u"店长"_s, u"密码"_s, u"50"_s, u"翎舟超市"_s);
        dir.writeBytes(u"DB.FDB"_s, "firebird");
        dir.writeAnsi(u"System.ini"_s, u"[DataBase]\r\nFile=DB.FDB\r\n"_s);
    }

    // Stores the login in the form the settings dialog saves, password followed by name,
    // enciphered. Call it before Admit.
    void login(const QString &address, const QString &password)
    {
        dir.writeAnsi(u"zlkw.ini"_s,
                      u"[Server]\nServer="_s + address + u"\n[LOGIN]\nLoginName=店长\nLogoinPassword="_s
                          + TQivSystem().PowerEncry(password + u"店长"_s, u"quilt"_s) + u'\n');
    }

    StandinService service;
    // Constructed before SetUp has written System.ini, so the client may not read the host files
    // before Admit.
    ZLKWClient client{{messages, program, instanceLock, clock, dir.programFile()}};
};

TEST_F(ProgramEntrySignIn, OpensTheWindowSignedIn)
{
    service.start();
    login(service.address(), u"密码"_s);
    ASSERT_TRUE(client.Admit());
    TMainForm *form = client.SignIn();
    ASSERT_NE(form, nullptr);
    // A positive status means signed in; -1 is offline and -2 a wrong password.
    EXPECT_GT(client.state().SignInStatus, 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->controls().sLabelClientName->text(), u"未更新姓名"_s) << "an empty log";
    EXPECT_TRUE(form->controls().lblLogHint->isVisibleTo(form));
    EXPECT_EQ(form->controls().lblLogHint->text(), u"还没有上传记录。点击“上传”备份今天的数据。"_s);
    // Qt would append a display name to every window and message-box title.
    EXPECT_NE(QApplication::applicationDisplayName(), ZLKWApplication::Title);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The service is not started and the address has no listener. A failed connection is no refusal:
// the window opens all the same, after the one message.
TEST_F(ProgramEntrySignIn, OpensTheWindowOfflineAfterOneMessage)
{
    login(u"127.0.0.1:1"_s, u"密码"_s);
    ASSERT_TRUE(client.Admit());
    TMainForm *form = client.SignIn();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(client.state().SignInStatus, -1);
    EXPECT_EQ(messages.texts(), QStringList{u"其它错误: \rSocket Error # 10061\r\nConnection refused."_s});
    // isVisibleTo asks whether the button would show with its form, whatever the state of the form
    // on the screen.
    EXPECT_TRUE(form->controls().bbtnJoinService->isVisibleTo(form));
}

// Status -2 is the one that leads to the settings dialog. SignIn gives no form even after the
// dialog closes.
TEST_F(ProgramEntrySignIn, EndsAfterARefusalAndOffersTheSettingsForAWrongPassword)
{
    service.start();
    login(service.address(), u"错误"_s);
    ASSERT_TRUE(client.Admit());
    bool settingsShown = false;
    whenModalShown([&](QWidget *modal) {
        settingsShown = qobject_cast<TSetUpForm *>(modal) != nullptr;
        // Closes whatever dialog came up, so SignIn returns even if it was not the expected one.
        modal->close();
    });
    EXPECT_EQ(client.SignIn(), nullptr);
    EXPECT_EQ(client.state().SignInStatus, -2);
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(settingsShown);
}

TEST_F(ProgramEntrySignIn, EndsAfterARefusalForAnUnknownAccount)
{
    service.start();
    // Written directly because login() has a fixed name. The password is proper hexadecimal, so
    // the refusal comes from the service and not from reading the file.
    dir.writeAnsi(u"zlkw.ini"_s,
                  u"[Server]\nServer="_s + service.address()
                      + u"\n[LOGIN]\nLoginName=无此人\nLogoinPassword=0011223344556677\n"_s);
    ASSERT_TRUE(client.Admit());
    EXPECT_EQ(client.SignIn(), nullptr);
    EXPECT_NE(client.state().SignInStatus, -2);
    EXPECT_EQ(messages.texts().size(), 1) << "only the service's text, no dialog";
}

} // namespace
