#include "common/AnsiCodePage.h"
#include "common/Exception.h"
#include "common/NetworkWaits.h"
#include "common/TQivSystem.h"
#include "platform/AutoStartEntry.h"
#include "platform/WorkstationId.h"

#include "settings/TAppInfo.h"

#include "service/TClientRuleClient.h"
#include "service/TConnectionModule.h"

#include "app/TMainForm.h"
#include "app/TrayIcon.h"
#include "app/UploadLogModel.h"
#include "app/ZLKWApplication.h"
#include "app/dialogs/TSetUpForm.h"
#include "app/dialogs/TimeEdit.h"

#include "program/ServiceConfig.h"
#include "stores/ServiceDatabase.h"
#include "stores/UploadLog.h"

#include "support/FakeClock.h"
#include "support/FakeProgramControl.h"
#include "support/FirebirdDatabase.h"
#include "support/HostDirectory.h"
#include "support/Keyboard.h"
#include "support/ModalDriver.h"
#include "support/RecordingMessageBox.h"
#include "support/RefusingPort.h"
#include "support/ScriptedPeer.h"
#include "support/StandinService.h"
#include "support/StyleSheetSelectors.h"
#include "support/TestWebServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A connection to this address is refused at once instead of running into a timeout, so the
// offline tests stay quick and get a predictable error.
QString closedAddress()
{
    return u"127.0.0.1:"_s + QString::number(refusingPort());
}

// Sends real mouse events, so a disabled button ignores the click, whereas a direct call of its
// handler would run regardless.
void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

// A program directory next to the host system, its settings pointing at
// the stand-in service where the account demo (password demo123) lives.
class MainForm : public ::testing::Test
{
protected:
    // Leaves the service stopped and the settings pointing at a closed address: a test that needs
    // the service calls startService itself. The database is only a few bytes of text, enough
    // where its content is not checked; MainFormUpload creates a real one at the same path.
    void SetUp() override
    {
        service.addAccount(u"demo"_s, u"demo123"_s, u"50"_s, u"翎舟示范超市"_s);
        dir.writeBytes(u"Data/SHOP.FDB"_s, "firebird");
        state.AppPath = dir.path();
        state.LocalDataBaseFile = dir.filePath(u"Data/SHOP.FDB"_s);
        configure(closedAddress());
    }

    // The update check finds no site unless vendorKeys name one.
    void configure(const QString &address, const QString &vendorKeys = {})
    {
        // Writes the whole file each time, so a later call also replaces the vendor keys of an
        // earlier one. Keys passed in take the place of the closed DownloadBase instead of joining
        // it. The password is stored encrypted, with the login name appended to it first.
        dir.writeAnsi(
            u"zlkw.ini"_s,
            u"[Server]\nServer="_s + address
                + u"\n[GBAK]\nGbakTime=21:00:00\nIsCheckDB=1\n[LOGIN]\nLoginName=demo\n"
                  u"LogoinPassword="_s
                + TQivSystem().PowerEncry(u"demo123demo"_s, u"quilt"_s) + u"\n[Vendor]\n"_s
                + (vendorKeys.isEmpty() ? u"DownloadBase="_s + TestWebServer::closedBase() + u'\n' : vendorKeys));
    }

    // The address is taken from the running service and then put into the settings. This goes
    // through configure without vendor keys, so a test that needs its own must configure them
    // afterwards.
    void startService()
    {
        service.start();
        configure(service.address());
    }

    // Uploads by hand in the service's log of the account, made by a
    // client whose database is at `clientPath`.
    void logUploads(const QList<QDateTime> &dates, const QString &clientPath)
    {
        // Writes straight into the service's database, found through the service's own
        // configuration, so that past uploads exist without any archive being sent. The callers
        // have started the service by then.
        ServiceDatabase database(ServiceConfig::load(service.dataDirectory()).databasePath());
        UploadLog log(database);
        UploadLogEntry entry;
        entry.userName = u"demo"_s;
        entry.clientName = u"翎舟示范超市"_s;
        entry.clientPath = clientPath;
        entry.type = u"手动上传"_s;
        entry.fileSize = 1.25;
        for (const QDateTime &date : dates) {
            entry.date = date;
            log.insert(entry);
        }
    }

    // This client's uploads, one a day up to `newest`.
    void seedLog(int rows, const QDateTime &newest)
    {
        // Counts down so that the oldest row goes in first: three rows give the newest date minus
        // two days, minus one day, and the newest date itself.
        QList<QDateTime> dates;
        for (int i = rows - 1; i >= 0; --i)
            dates.append(newest.addDays(-i));
        logUploads(dates, state.LocalDataBaseFile);
    }

    // As the program entry leaves things: connected and signed in.
    std::unique_ptr<TMainForm> openSignedIn()
    {
        // The order matters: the window is filled over this connection while it is being
        // constructed, and the connection is closed afterwards. The sign-in therefore has to come
        // first, and it leaves its result in the same state object that the window works on.
        module.ReConnectDataBase();
        QString message;
        QDateTime date;
        EXPECT_TRUE(TClientRuleClient(module.ServiceConnection())
                        .CheckUser(u"demo"_s, TQivSystem().PowerEncry(u"demo123demo"_s, u"quilt"_s),
                                   WorkstationId::current(), message, state.SignInStatus, date));
        return open();
    }

    std::unique_ptr<TMainForm> open()
    {
        // The window works on the fixture's own objects rather than on copies of the clock or the
        // state, so a test can still move the clock, queue an answer or change the status after
        // opening it.
        return std::make_unique<TMainForm>(
            TMainForm::Seams{messages, program, clock, module, state, dir.programFile()});
    }

    StandinService service;
    HostDirectory dir;
    RecordingMessageBox messages;
    FakeProgramControl program;
    FakeClock clock{QDateTime::currentDateTime()};
    // SignInStatus carries the outcome of the sign-in: tests set -1 for no connection, a refused
    // login leaves -2, and a successful one gives zero or more, the days left to the account.
    ProgramState state;
    // Built from messages and dir, so it must stay below them: members are constructed in the
    // order of their declaration and destroyed in reverse.
    TConnectionModule module{messages, dir.programFile()};
};

TEST_F(MainForm, IsLaidOutAsTheOriginal)
{
    const auto form = open();
    EXPECT_EQ(form->size(), QSize(663, 457));
    EXPECT_EQ(form->windowTitle(), u"琥珀岗哨--数据保险柜 版本(R):3.0.0.18"_s);
    const std::vector<std::pair<QToolButton *, QString>> buttons{{form->controls().tsbtnBackUp, u"上传(&U)"_s},
                                                                 {form->controls().tsbtnSetUp, u"设置(&S)"_s},
                                                                 {form->controls().tsbtnClose, u"关闭(&C)"_s},
                                                                 {form->controls().tsbtnHide, u"隐藏(&H)"_s}};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i].first->text(), buttons[i].second);
        // The four buttons stand edge to edge at x = 0, 108, 216 and 324, and fill the full 80
        // pixels of the tool bar's height.
        EXPECT_EQ(buttons[i].first->geometry(), QRect(static_cast<int>(i) * 108, 0, 108, 80));
        EXPECT_EQ(buttons[i].first->iconSize(), QSize(40, 40));
    }
    EXPECT_EQ(form->controls().sCoolBar1->height(), 80);
    EXPECT_EQ(form->controls().sPanelMain->height(), 108);
    EXPECT_EQ(form->controls().sPanelBackUp->height(), 101);
    // The window has not been shown yet, so isVisible would be false for every widget. isVisibleTo
    // tells whether the panel would appear once the window does, and so notices a panel hidden on
    // purpose.
    EXPECT_FALSE(form->controls().sPanelBackUp->isVisibleTo(form.get()));
    EXPECT_EQ(form->controls().sProgressBar1->size(), QSize(627, 25));

    // The widths add up to 658, which stays inside the window's 663 pixels.
    const std::vector<std::pair<QString, int>> columns{
        {u"日期"_s, 137}, {u"类型"_s, 55}, {u"上传路径"_s, 314}, {u"文件大小"_s, 65}, {u"备注"_s, 87}};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int column = static_cast<int>(i);
        EXPECT_EQ(form->controls().cdsLog->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                  columns[i].first);
        EXPECT_EQ(form->controls().DBGridEh1->columnWidth(column), columns[i].second);
    }
    // The intervals are in milliseconds: five minutes between checks for the automatic upload,
    // thirty minutes between attempts to rejoin, and ten seconds until the window is put away.
    EXPECT_EQ(form->controls().tmrAutoBuckUp.interval(), 300000);
    EXPECT_TRUE(form->controls().tmrAutoBuckUp.isActive());
    EXPECT_EQ(form->controls().tmrJoinService.interval(), 1800000);
    EXPECT_EQ(form->controls().tmrHide.interval(), 10000);
    EXPECT_FALSE(form->controls().tmrHide.isActive()) << "it starts when the window appears";
    form->show();
    EXPECT_TRUE(form->controls().tmrHide.isActive());
    EXPECT_EQ(form->controls().TrayIcon1->animationInterval(), 1000);
    EXPECT_EQ(form->controls().sLabelPath->text(), u"文件路径:"_s + state.LocalDataBaseFile);
    EXPECT_EQ(form->controls().sLabelAutoTime->text(), u"自动备份时间:21:00:00"_s);
    // For SHOP.FDB the list holds the extension first and the base name second.
    EXPECT_EQ(form->uploadState().objectNames, QStringList({u"FDB"_s, u"SHOP"_s}));
    EXPECT_TRUE(QFileInfo(dir.filePath(u"BackUp"_s)).isDir());
}

// The window's skin: every rule of its style sheet reaches a widget, and
// its pixels show them: the tool bar's gradient and bottom rule, the white
// status panel with its frame and one-pixel rule, the tool buttons' text
// when enabled and disabled, their background when pressed.
TEST_F(MainForm, WearsItsSkin)
{
    // Tries the helper on a sheet with a known stray rule first. Without this, a helper that found
    // nothing at all would let the check of the real window pass. The QWidget rule matches the
    // widget itself and so must not be listed.
    QWidget misnamed;
    misnamed.setStyleSheet(u"#m_controls.sCoolBar1 { background: red; } QWidget { color: black; }"_s);
    EXPECT_EQ(selectorsMatchingNoWidget(misnamed), QStringList{u"#m_controls.sCoolBar1"_s})
        << "a rule that names no widget is found";

    const auto form = open();
    EXPECT_EQ(selectorsMatchingNoWidget(*form), QStringList());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const TMainFormControls &c = form->controls();
    const auto shotOf = [](QWidget *widget) { return widget->grab().toImage(); };
    QImage window = shotOf(form.get());
    // Takes a point in a child's own coordinates and converts it to the window's. The lambda
    // refers to the variable window, so after a new shot is assigned to it further down, the same
    // lambda reads the new picture.
    const auto at = [&](QWidget *inside, QPoint point) { return window.pixelColor(inside->mapTo(form.get(), point)); };

    const QColor toolBarTop = at(c.sCoolBar1, {5, 1});
    // The tool bar is 80 pixels high, so row 79 is its bottom rule. Row 77 is still part of the
    // gradient, close to its end.
    const QColor toolBarFoot = at(c.sCoolBar1, {5, 77});
    EXPECT_GT(toolBarTop.lightness(), toolBarFoot.lightness() + 20) << "a gradient, light above";
    EXPECT_GT(toolBarFoot.blue(), toolBarFoot.red()) << "towards blue below";
    EXPECT_EQ(at(c.sCoolBar1, {5, 79}).name(), u"#b8c8dc"_s) << "the tool bar's bottom rule";
    EXPECT_EQ(at(c.sPanelMain, {5, 50}).name(), u"#ffffff"_s);
    EXPECT_EQ(at(c.sPanelMain, {0, 50}).name(), u"#c9d6e6"_s) << "the panel's frame";
    EXPECT_EQ(at(c.sPanelBottom, {100, 0}).name(), u"#c9d6e6"_s) << "the one-pixel rule";

    // Where a glyph's pixels fall depends on the font, so the whole image is searched for one
    // pixel of exactly this colour. Smoothed edges are blends and do not match, but one fully
    // covered pixel is enough.
    const auto hasColour = [](const QImage &image, const QColor &colour) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == colour)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(hasColour(shotOf(c.tsbtnBackUp), QColor(u"#1F3A5F"_s))) << "the caption's navy";
    c.tsbtnBackUp->setEnabled(false);
    EXPECT_TRUE(hasColour(shotOf(c.tsbtnBackUp), QColor(u"#9AA8B8"_s))) << "a disabled caption's grey";
    c.tsbtnSetUp->setDown(true);
    window = shotOf(form.get());
    const QColor pressed = at(c.tsbtnSetUp, {10, 40});
    // The neighbouring button is read at the same height, so the gradient behind both is the same
    // and the difference comes from the pressed state. The margin of 20 keeps a slight shade from
    // passing as pressed.
    EXPECT_LT(pressed.red(), at(c.tsbtnHide, {10, 40}).red() - 20) << "a pressed button's blue";
    c.tsbtnSetUp->setDown(false);
}

TEST_F(MainForm, ShowsTheLogAndTheHeadlineWhenSignedIn)
{
    startService();
    // The newest upload lies 7260 seconds back, one minute more than two hours, so a small
    // difference between the clocks involved cannot pull the headline below two hours.
    seedLog(3, QDateTime::currentDateTime().addSecs(-2 * 3600 - 60));
    const auto form = openSignedIn();
    EXPECT_EQ(form->controls().cdsLog->rowCount(), 3);
    EXPECT_FALSE(form->controls().lblLogHint->isVisibleTo(form.get()));
    EXPECT_EQ(form->controls().sLabelClientName->text(), u"翎舟示范超市"_s);
    // Compared with the window's own counts instead of a fixed number: shortly after midnight, an
    // upload made two hours ago belongs to the day before.
    EXPECT_EQ(form->controls().sLabelToDayCount->text(),
              u"%1次"_s.arg(form->uploadState().AutoCount + form->uploadState().HandCount));
    EXPECT_EQ(form->controls().sLabelBackupTitle->text(), u"2小时前刚备份过"_s);
    EXPECT_EQ(form->controls().sLabelBackupMsg->text(), u"最近上传时间:"_s + form->uploadState().LastSendDate);
    EXPECT_EQ(form->uploadState().CurService, QDate::currentDate());
    EXPECT_FALSE(form->controls().bbtnJoinService->isVisibleTo(form.get()));
    EXPECT_FALSE(form->controls().tmrJoinService.isActive());
    EXPECT_EQ(module.ServiceConnection(), nullptr) << "the start's connection is closed after the window is filled";
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(MainForm, ShowsTheOfflineStateAndTheLastKnownCustomer)
{
    // Stands in for the file an earlier run leaves behind. It must exist before the window opens,
    // since offline this is where the customer's name comes from;
    // RemembersTheCustomerNameForTheNextStart covers the writing side.
    dir.writeAnsi(u"GridIni/ZLKWMainForm.ini"_s, u"[sLabelClientName]\nCaption=翎舟示范超市\n"_s);
    state.SignInStatus = -1;
    const auto form = open();
    EXPECT_EQ(form->controls().sLabelClientName->text(), u"翎舟示范超市"_s);
    EXPECT_EQ(form->controls().sLabelToDayCount->text(), u"未和服务器更新"_s);
    EXPECT_EQ(form->controls().sLabelBackupTitle->text(), u"无法连接服务器！请检查网络。"_s);
    EXPECT_TRUE(form->controls().lblLogHint->isVisibleTo(form.get()));
    EXPECT_EQ(form->controls().lblLogHint->text(), u"没有连接服务器，暂时无法显示上传记录。"_s);
    EXPECT_TRUE(form->controls().bbtnJoinService->isVisibleTo(form.get()));
    EXPECT_TRUE(form->controls().tmrJoinService.isActive());
    EXPECT_EQ(form->controls().TrayIcon1->lastBalloon(), u"没有和服务器创建连接！请检查本地网络。"_s);
    EXPECT_FALSE(form->IsAutoUploadPending()) << "no sign-in yet";
}

TEST_F(MainForm, RejoinsOnceTheServiceIsBack)
{
    state.SignInStatus = -1;
    const auto form = open();
    // The window was opened while the settings named a closed address. Rejoining can therefore
    // succeed only if the address is read from the file again, which is what this order of steps
    // checks.
    startService();
    seedLog(1, QDateTime::currentDateTime().addSecs(-600));
    form->tmrJoinServiceTimer();
    EXPECT_EQ(form->controls().TrayIcon1->lastBalloon(), u"恭喜您服务器验证已通过！"_s);
    EXPECT_FALSE(form->controls().bbtnJoinService->isVisibleTo(form.get()));
    EXPECT_FALSE(form->controls().tmrJoinService.isActive());
    EXPECT_EQ(form->controls().cdsLog->rowCount(), 1);
    EXPECT_FALSE(form->controls().lblLogHint->isVisibleTo(form.get()));
    EXPECT_EQ(form->controls().sLabelBackupTitle->text(), u"10分钟前刚备份过"_s);
    EXPECT_GE(state.SignInStatus, 0);
    EXPECT_EQ(module.ServiceConnection(), nullptr);
}

TEST_F(MainForm, KeepsTryingWhileTheServiceRefusesConnections)
{
    state.SignInStatus = -1;
    const auto form = open();
    // The network probe reaches the vendor, the service itself is down.
    const ScriptedPeer website([](ScriptedPeer::Connection &) {});
    // Passing vendor keys drops the default ones, so the closed DownloadBase has to be given again
    // next to the WebSite entry.
    configure(closedAddress(),
              u"WebSite=127.0.0.1:"_s + QString::number(website.port()) + u"\nDownloadBase="_s
                  + TestWebServer::closedBase() + u'\n');
    form->bbtnJoinServiceClick();
    ASSERT_EQ(messages.texts().size(), 1);
    // 10061 is the Winsock number for a refused connection. Only the beginning of the message is
    // compared, which leaves the wording after the number free.
    EXPECT_TRUE(messages.texts().front().startsWith(u"其它错误: \rSocket Error # 10061"_s));
    EXPECT_EQ(form->controls().TrayIcon1->lastBalloon(), u"本地网络和服务器不通请检查！"_s);
    EXPECT_TRUE(form->controls().bbtnJoinService->isVisibleTo(form.get()));
    EXPECT_TRUE(form->controls().tmrJoinService.isActive());
}

TEST_F(MainForm, GivesAShortNoticeWhenTheNetworkIsDown)
{
    state.SignInStatus = -1;
    const auto form = open();
    // Unlike in the test before, no reachable WebSite is configured. The failure then stops at the
    // network probe, and the tray balloon is the only notice, without a message box.
    form->bbtnJoinServiceClick();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(form->controls().TrayIcon1->lastBalloon(), u"本地网络和服务器不通请检查！"_s);
}

TEST_F(MainForm, EndsWhenTheServiceRefusesTheLogin)
{
    state.SignInStatus = -1;
    const auto form = open();
    startService();
    // Replaces the settings that startService has just written. The password is wrong but is still
    // stored in the usual form, with the login name appended and encrypted, so the service is
    // reached and it is the login that fails.
    dir.writeAnsi(u"zlkw.ini"_s,
                  u"[Server]\nServer="_s + service.address() + u"\n[LOGIN]\nLoginName=demo\nLogoinPassword="_s
                      + TQivSystem().PowerEncry(u"wrongdemo"_s, u"quilt"_s) + u'\n');
    bool settingsShown = false;
    // Has to be registered before the click: the dialog runs its own event loop inside the
    // handler, which returns only after the dialog is closed. The flag shows that the dialog
    // really appeared, since these checks would otherwise be skipped unnoticed.
    whenModalShown([&](QWidget *modal) {
        auto *dialog = qobject_cast<TSetUpForm *>(modal);
        ASSERT_NE(dialog, nullptr);
        settingsShown = true;
        dialog->bbtnExit->click();
    });
    form->bbtnJoinServiceClick();
    EXPECT_EQ(state.SignInStatus, -2);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(settingsShown);
    EXPECT_EQ(program.terminations, 1);
    EXPECT_EQ(module.ServiceConnection(), nullptr);
}

TEST_F(MainForm, AsksBeforeExitingWithTheUploadTimeWhileItIsToCome)
{
    // Counts as signed in although no service runs. AutoCount is still zero, so the automatic
    // upload is yet to come and the question mentions its time.
    state.SignInStatus = 30;
    const auto form = open();
    form->tsbtnCloseClick();
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, u"21:00:00自动上传操作还没开始 您真的要退出程序吗？"_s);
    EXPECT_TRUE(messages.shown()[0].isQuestion);
    EXPECT_EQ(messages.shown()[0].defaultButton, AppMessageBox::DefaultButton::No);
    EXPECT_EQ(program.terminations, 0) << "No keeps the program";

    // Pretends that the automatic upload is done, after which the question loses its reminder. The
    // answer is now Yes, where the message box had given No by itself.
    form->uploadState().AutoCount = 1;
    messages.setNextAnswer(true);
    form->tsbtnCloseClick();
    EXPECT_EQ(messages.shown()[1].text, u"您真的要退出琥珀岗哨程序吗？"_s);
    EXPECT_EQ(program.terminations, 1);
}

// The offscreen platform has no notification area, like many a server's
// desktop: the window goes down to the task bar instead of out of sight,
// after ten seconds and on its close box, and comes back on the hide button.
// With a notification area it hides (tests/e2e, under Xvfb with trayer).
TEST_F(MainForm, PutsTheWindowAwayAfterTenSecondsAndOnTheCloseBox)
{
    ASSERT_FALSE(TrayIcon::isAvailable());
    const auto form = open();
    form->show();
    // Calls the timer's handler directly, which saves the test the ten seconds of waiting.
    form->tmrHideTimer();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_FALSE(form->controls().tmrHide.isActive()) << "only once";
    form->tsbtnHideClick();
    EXPECT_FALSE(form->isMinimized());
    form->close();
    EXPECT_TRUE(form->isMinimized());
    EXPECT_EQ(program.terminations, 0);
    // The button toggles: the first call brings the minimised window back and the second puts it
    // down again.
    form->tsbtnHideClick();
    form->tsbtnHideClick();
    EXPECT_TRUE(form->isMinimized());
}

TEST_F(MainForm, TakesANewUploadTimeWithoutARestart)
{
    const auto form = open();
    // Changes only the time and the check box. Both take effect in the open window, whereas a new
    // password needs a restart, as RestartsAfterANewPassword shows.
    whenModalShown([](QWidget *modal) {
        auto *dialog = qobject_cast<TSetUpForm *>(modal);
        dialog->cxTimeEditTime->setTime(QTime(22, 30));
        dialog->chkCheck->setChecked(false);
        dialog->bbtnSave->click();
    });
    form->tsbtnSetUpClick();
    EXPECT_EQ(form->uploadState().FGbakTime, u"22:30:00"_s);
    EXPECT_EQ(form->controls().sLabelAutoTime->text(), u"自动备份时间:22:30:00"_s);
    EXPECT_FALSE(form->uploadState().IsCheckDataBase);
    EXPECT_EQ(messages.texts(), QStringList{u"配置生效！"_s});
    EXPECT_EQ(program.restarts, 0);
}

// The settings as the owner changes them: the button clicked, the new time
// typed into the dialog's box, a check box clicked, the save button clicked.
TEST_F(MainForm, TakesATimeTypedIntoTheSettingsDialog)
{
    const auto form = open();
    form->show();
    whenModalShown([](QWidget *modal) {
        auto *dialog = qobject_cast<TSetUpForm *>(modal);
        ASSERT_NE(dialog, nullptr);
        // Keys go to whichever widget has the focus, so the dialog must be active and its time box
        // focused before anything is typed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        ASSERT_EQ(QApplication::focusWidget(), dialog->cxTimeEditTime);
        Keyboard::type(u"22:30:00"_s);
        click(dialog->chkCheck);
        click(dialog->bbtnSave);
    });
    click(form->controls().tsbtnSetUp);
    EXPECT_EQ(form->controls().sLabelAutoTime->text(), u"自动备份时间:22:30:00"_s);
    EXPECT_FALSE(form->uploadState().IsCheckDataBase);
    EXPECT_EQ(messages.texts(), QStringList{u"配置生效！"_s});
    // Reads the file anew, so the check covers what was written to disk and not just what the
    // window shows. The login name, which nobody touched, must survive the saving.
    const TAppInfo stored(dir.programFile());
    EXPECT_EQ(stored.GbakTime(), u"22:30:00"_s);
    EXPECT_EQ(stored.LoginName(), u"demo"_s);
    EXPECT_EQ(program.restarts, 0);
}

// The tool bar's and the tray menu's commands by mouse and by access key.
TEST_F(MainForm, AnswersItsButtonsAndMenu)
{
    state.SignInStatus = -1;
    const auto form = open();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    click(form->controls().tsbtnHide);
    EXPECT_TRUE(form->isMinimized()) << "no notification area here: down to the task bar";
    // The window is minimised at this point and offers nothing to the mouse, so the button is
    // pressed in code.
    form->controls().tsbtnHide->click();
    EXPECT_FALSE(form->isMinimized());

    // The service starts only now, because the rejoin button is visible only while the window is
    // offline, and it has to be visible to take a real click.
    startService();
    click(form->controls().bbtnJoinService);
    EXPECT_EQ(form->controls().TrayIcon1->lastBalloon(), u"恭喜您服务器验证已通过！"_s);
    EXPECT_FALSE(form->controls().bbtnJoinService->isVisibleTo(form.get()));

    // Alt+C is the close button's access key: the exit question, answered No.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_C, Qt::AltModifier);
    // With an access key Qt animates the press and emits the click a moment later, so the question
    // has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.shown().size() == 1; }));
    EXPECT_TRUE(messages.shown().back().isQuestion);
    EXPECT_EQ(program.terminations, 0);

    QMenu *menu = form->controls().pm1;
    menu->popup(form->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QList<QAction *> items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1]->text(), u"退出(&X)"_s);
    messages.setNextAnswer(true);
    // A menu item is not a widget of its own, so the click goes to the menu at the centre of the
    // item's rectangle. It leads to the same exit question as the close button, answered Yes this
    // time.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(items[1]).center());
    EXPECT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(program.terminations, 1);
}

TEST_F(MainForm, RestartsAfterANewPassword)
{
    const auto form = open();
    whenModalShown([](QWidget *modal) {
        auto *dialog = qobject_cast<TSetUpForm *>(modal);
        dialog->edtPassword->setText(u"newpassword"_s);
        dialog->bbtnSave->click();
    });
    form->tsbtnSetUpClick();
    // The notice about the restart comes before the usual confirmation. The restart goes to the
    // fake program control, so the test process itself keeps running.
    EXPECT_EQ(messages.texts(), QStringList({u"配置成功重启琥珀岗哨生效"_s, u"配置生效！"_s}));
    EXPECT_EQ(program.restarts, 1);
}

// The automatic-upload timer, driven by a fake clock.
TEST_F(MainForm, StartsTheAutomaticUploadOnlyOnceItIsDue)
{
    startService();
    const auto form = openSignedIn();
    const QDate today = QDate::currentDate();
    // A sign-in replaces the status with the account's remaining days.
    const int beforeSignIn = 5;
    clock.set(QDateTime(today, QTime(20, 59, 59)));
    state.SignInStatus = beforeSignIn;
    form->tmrAutoBuckUpTimer();
    EXPECT_EQ(state.SignInStatus, beforeSignIn) << "not due yet: no sign-in";

    // One second after the check above the upload is due: the configured time itself already
    // counts, not just the moments after it.
    clock.set(QDateTime(today, QTime(21, 0)));
    {
        // A tick inside another call's wait on the network leaves it alone.
        const NetworkWaits::Scope waiting;
        form->tmrAutoBuckUpTimer();
        form->tmrJoinServiceTimer();
        EXPECT_EQ(state.SignInStatus, beforeSignIn) << "a call is waiting: no sign-in";
    }
    form->tmrAutoBuckUpTimer();
    EXPECT_NE(state.SignInStatus, beforeSignIn) << "due: signed in";
    // The database here is not a real one, so the test makes no claim about the upload. Whatever
    // becomes of it, the connection must be closed and the button enabled again.
    EXPECT_EQ(module.ServiceConnection(), nullptr);
    EXPECT_TRUE(form->controls().tsbtnBackUp->isEnabled());
}

TEST_F(MainForm, ForgetsYesterdaysCountsAtTheFirstTickOfANewDay)
{
    const auto form = open();
    // The counts belong to the day in CurService. Three minutes past midnight the clock's date no
    // longer matches it, so both counts go back to zero, and 21:00 is far enough off that the same
    // tick starts no upload.
    form->uploadState().CurService = QDate(2026, 12, 10);
    form->uploadState().AutoCount = 1;
    form->uploadState().HandCount = 2;
    clock.set(QDateTime(QDate(2026, 12, 11), QTime(0, 3)));
    form->tmrAutoBuckUpTimer();
    EXPECT_EQ(form->uploadState().AutoCount, 0);
    EXPECT_EQ(form->uploadState().HandCount, 0);
}

// A service that fails while the window is filled: the error is reported
// once, the window opens, and the connection is closed.
TEST_F(MainForm, OpensEvenWhenTheServiceFailsDuringTheStart)
{
    // Plays the service's side in a fixed order: it answers the opening bytes and the connect
    // request, then reads one more request and ends without a reply. Connecting therefore
    // succeeds, and the break comes while the window is being filled.
    const ScriptedPeer dying([](ScriptedPeer::Connection &peer) {
        peer.readExactly(5);
        peer.send(QByteArray("\x06\x00\x00\x00\x00", 5));
        peer.readUntil("]}");
        peer.send("{\"result\":[0,\"DataSnap\",2]}");
        peer.readUntil("]}");
    });
    configure(u"127.0.0.1:"_s + QString::number(dying.port()));
    module.ReConnectDataBase();
    // Makes the window treat the start as signed in, so that it asks the service for its data and
    // meets the broken connection.
    state.SignInStatus = 30;
    QStringList reported;
    ZLKWApplication::setErrorHandler([&](const Exception &error) { reported.append(error.message()); });
    const auto form = open();
    // The handler refers to the local list, so it is removed before the list goes out of scope.
    ZLKWApplication::setErrorHandler({});
    EXPECT_EQ(reported, QStringList{u"Connection Closed Gracefully."_s});
    EXPECT_EQ(module.ServiceConnection(), nullptr);
    EXPECT_EQ(form->windowTitle(), u"琥珀岗哨--数据保险柜 版本(R):3.0.0.18"_s);
}

// The whole job through the window: a real database, the real tools and
// 7-Zip library, the stand-in service.
class MainFormUpload : public MainForm
{
protected:
    // The base part must run first, since it sets the database path used by the next line and adds
    // the account. The archive library is placed in the program's directory.
    void SetUp() override
    {
        MainForm::SetUp();
        FirebirdDatabase::create(state.LocalDataBaseFile, 1000);
        QFile::copy(QStringLiteral(ZLKW_SYSTEM_7Z_LIBRARY), dir.filePath(u"7z.so"_s));
        startService();
    }

    QStringList storedArchives() const
    {
        // Listing a directory that does not exist gives an empty list, so this also works before
        // the first upload.
        return QDir(service.dataDirectory() + u"/archives/demo"_s).entryList(QDir::Files);
    }
};

TEST_F(MainFormUpload, UploadsByHandAfterAskingAndShowsTheNewLog)
{
    const auto form = openSignedIn();
    clock.set(QDateTime::currentDateTime());
    messages.setNextAnswer(true);
    form->bbtnBackUpClick();
    // The handler returns only after the whole job is over, so the results can be read without
    // waiting.
    ASSERT_EQ(storedArchives().size(), 1);
    EXPECT_TRUE(messages.shown().front().isQuestion);
    EXPECT_EQ(messages.shown().front().text, u"今日上传次数：手动[0]，自动[0]\r现在您真的要上传数据吗？"_s);
    EXPECT_EQ(form->controls().cdsLog->rowCount(), 1);
    EXPECT_EQ(form->uploadState().HandCount, 1);
    EXPECT_EQ(form->controls().sLabelBackupTitle->text(), u"21:00:00 定时上传数据已开启！"_s);
    EXPECT_EQ(form->controls().sLabelBackupMsg->text(), u"最近上传时间："_s + form->uploadState().LastSendDate);
    EXPECT_EQ(form->controls().TrayIcon1->lastBalloon(), u"数据成功上传！"_s);
    EXPECT_TRUE(form->controls().sPanelMain->isVisibleTo(form.get()));
    EXPECT_FALSE(form->controls().sPanelBackUp->isVisibleTo(form.get()));
    EXPECT_EQ(form->controls().TrayIcon1->animationInterval(), 1000);
    EXPECT_TRUE(form->controls().tsbtnBackUp->isEnabled());
    EXPECT_EQ(module.ServiceConnection(), nullptr);
    // The copy and the archive made for the upload must not stay behind on the client.
    EXPECT_TRUE(QDir(form->uploadState().BackDir).entryList(QDir::Files).isEmpty());
}

TEST_F(MainFormUpload, RefusesAManualUploadWhenTheDayIsUsedUpWithoutConnecting)
{
    const auto form = openSignedIn();
    // Keeps the clock on the day the counts belong to, so that they still apply. One automatic
    // upload and two by hand make three, which uses up the day, and the refusal comes even before
    // the usual question.
    clock.set(QDateTime(form->uploadState().CurService, QTime(12, 0)));
    form->uploadState().AutoCount = 1;
    form->uploadState().HandCount = 2;
    form->bbtnBackUpClick();
    EXPECT_EQ(messages.texts(), QStringList{u"您的当天上传次数已用完！"_s});
    EXPECT_TRUE(storedArchives().isEmpty());
}

// The counts on hand said one more upload was left; the day was used up
// elsewhere meanwhile. The sign-in's refresh tells, before any copy is made.
TEST_F(MainFormUpload, RefusesByHandWhenTheDayWasUsedUpElsewhere)
{
    const auto form = openSignedIn();
    const QDate serviceDay = form->uploadState().CurService;
    clock.set(QDateTime(serviceDay, QTime(12, 0)));
    // Times right after midnight belong to the service's day and have normally passed at whatever
    // hour the test runs. The rows go in after the window has opened, so its own counts still say
    // zero when the question is asked. Their path differs from this client's, which shows that the
    // limit counts the account's uploads from every path.
    const QDateTime morning(serviceDay, QTime(0, 0));
    logUploads({morning, morning.addSecs(1), morning.addSecs(2)}, u"D:/Other/SHOP.FDB"_s);
    messages.setNextAnswer(true);
    form->show();
    click(form->controls().tsbtnBackUp);
    EXPECT_EQ(
        messages.texts(),
        QStringList({u"今日上传次数：手动[0]，自动[0]\r现在您真的要上传数据吗？"_s, u"您的当天上传次数已用完！"_s}));
    EXPECT_EQ(form->uploadState().HandCount, 3);
    EXPECT_EQ(form->controls().sProgressBar1->maximum(), 100) << "the job never started";
    EXPECT_TRUE(storedArchives().isEmpty());
    EXPECT_TRUE(form->controls().tsbtnBackUp->isEnabled());
    EXPECT_EQ(module.ServiceConnection(), nullptr);
}

TEST_F(MainFormUpload, UploadsAutomaticallyOnceTheTimeHasCome)
{
    const auto form = openSignedIn();
    clock.set(QDateTime(QDate::currentDate(), QTime(21, 0, 1)));
    form->tmrAutoBuckUpTimer();
    ASSERT_EQ(storedArchives().size(), 1);
    EXPECT_EQ(form->uploadState().AutoCount, 1);
    EXPECT_FALSE(form->IsAutoUploadPending());
    EXPECT_EQ(form->controls().sLabelBackupTitle->text(), u"今日已上传：手动[0]次，自动[1]次 "_s);
    EXPECT_TRUE(messages.texts().isEmpty());
    // The clock has not moved and the time is still past 21:00, so only the count of one holds
    // back a second upload.
    form->tmrAutoBuckUpTimer();
    EXPECT_EQ(storedArchives().size(), 1) << "one automatic upload a day";
}

// Each time the window shows, the vendor's update information is read;
// never while a job runs.
TEST_F(MainForm, OffersANewerVersionEachTimeItShows)
{
    const QByteArray newProgram = "#!/bin/sh\necho 9.0\n";
    const QByteArray digest = QCryptographicHash::hash(newProgram, QCryptographicHash::Sha256);
    // Started directly instead of through startService, because the settings must name the
    // download site while the address for signing in stays closed.
    service.start(true);
    QFile information(service.downloadDirectory() + u"/zlkw.inf"_s);
    ASSERT_TRUE(information.open(QIODevice::WriteOnly));
    information.write("[Update]\nVersion=9.0\nFile=zlkw-9.0\nSize=" + QByteArray::number(newProgram.size())
                      + "\nSha256=" + digest.toHex() + "\n");
    information.close();
    QFile download(service.downloadDirectory() + u"/zlkw-9.0"_s);
    ASSERT_TRUE(download.open(QIODevice::WriteOnly));
    download.write(newProgram);
    download.close();
    dir.writeBytes(u"zlkw"_s, "old program");
    configure(closedAddress(),
              u"DownloadBase="_s + service.httpBase() + u"\nUpdateSha256="_s + QString::fromLatin1(digest.toHex()));
    const QString asked = u"发现新版本 9.0（当前版本 3.0.0.18）。\r是否现在升级？"_s;
    const auto form = open();

    form->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages.shown().size() == 1; }, 5000));
    form->hide();
    // A disabled upload button is how the window looks while a job runs. The short wait gives an
    // unwanted question time to appear; it would then show up as a third message in the final
    // check.
    form->controls().tsbtnBackUp->setEnabled(false);
    form->show();
    QTest::qWait(300);
    form->hide();
    form->controls().tsbtnBackUp->setEnabled(true);
    // The first offer was answered No, so the old version is still in place and showing the window
    // asks again. Yes now leads to the download and the handover.
    messages.setNextAnswer(true);
    form->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.handOvers == 1; }, 5000));

    EXPECT_EQ(messages.texts(), QStringList({asked, asked}));
    // The new program has 19 bytes and the old one 11, so the size alone tells whether the file
    // was replaced.
    EXPECT_EQ(QFileInfo(dir.programFile()).size(), newProgram.size());
}

TEST_F(MainForm, RemembersTheCustomerNameForTheNextStart)
{
    {
        // The inner block destroys the window, and the name must be in the file once it is gone.
        const auto form = open();
        form->controls().sLabelClientName->setText(u"新客户"_s);
    }
    EXPECT_TRUE(AnsiCodePage::toUnicode(dir.read(u"GridIni/ZLKWMainForm.ini"_s)).contains(u"Caption=新客户"_s));
}

// A new version that downloads for minutes: the window takes the owner's
// clicks meanwhile, with nothing it could start in the middle enabled, and
// an end of the program during the download is no failure to report. The
// download here stops coming after its first bytes and is given up when
// the site stays silent.
TEST_F(MainForm, StartsNothingWhileANewVersionDownloads)
{
    const QByteArray newProgram(64 * 1024, 'p');
    const QByteArray digest = QCryptographicHash::hash(newProgram, QCryptographicHash::Sha256);
    const QByteArray information = "[Update]\nVersion=9.0\nFile=zlkw-9.0\nSize=" + QByteArray::number(newProgram.size())
        + "\nSha256=" + digest.toHex() + "\n";
    const TestWebServer site([&](const QByteArray &head) {
        if (!head.contains("zlkw-9.0"))
            return TestWebServer::ok(information);
        TestWebServer::Response stalled = TestWebServer::ok(newProgram);
        // Cuts off the last 32768 of the 65536 bytes and leaves the connection open, so the client
        // goes on waiting for the other half until DownloadTimeout ends it.
        stalled.bytes.chop(newProgram.size() / 2);
        stalled.thenClose = false;
        return stalled;
    });
    dir.writeBytes(u"zlkw"_s, "old program");
    configure(closedAddress(),
              u"DownloadBase=http://127.0.0.1:"_s + QString::number(site.port()) + u"\nUpdateSha256="_s
                  + QString::fromLatin1(digest.toHex()) + u"\nDownloadTimeout=1000\n"_s);
    const auto form = open();
    messages.setNextAnswer(true);

    QStringList enabledDuringTheDownload;
    QTimer during;
    // Looks every 10 ms but does nothing until the site has been asked for the file, the moment
    // from which the download is under way. It then checks the buttons once and ends the program,
    // after which later ticks return early.
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!site.requests().join().contains("zlkw-9.0") || program.isTerminating())
            return;
        for (QWidget *starter : std::initializer_list<QWidget *>{
                 form->controls().tsbtnBackUp, form->controls().tsbtnSetUp, form->controls().bbtnJoinService})
            if (starter->isEnabled())
                enabledDuringTheDownload << starter->property("text").toString();
        program.terminate();
    });
    during.start(10);
    form->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.isTerminating(); }, 30'000));
    // The upload button is enabled again only after the stalled download has been given up, so
    // this wait marks the end of the update before the results are checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->controls().tsbtnBackUp->isEnabled(); }, 30'000));
    EXPECT_EQ(enabledDuringTheDownload, QStringList());
    EXPECT_TRUE(form->controls().tsbtnSetUp->isEnabled());
    // The offer is the only message: the broken download is not reported, because the program was
    // already ending. The old program file stays untouched.
    EXPECT_EQ(messages.texts(), QStringList{u"发现新版本 9.0（当前版本 3.0.0.18）。\r是否现在升级？"_s});
    EXPECT_EQ(dir.read(u"zlkw"_s), "old program");
    EXPECT_EQ(program.handOvers, 0);
}

} // namespace
