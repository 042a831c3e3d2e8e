// The window meets a service that misbehaves: a damaged log packet at the
// start, replies that come too late, a service that never accepts. The
// real window (offscreen), the real job, the stand-in behind a relay.
#include "platform/SingleInstanceLock.h"

#include "service/TConnectionModule.h"
#include "service/datasnap/DbxConnection.h"

#include "backup/BackupLockRecord.h"
#include "backup/DatabaseHeader.h"

#include "app/TMainForm.h"
#include "app/TrayIcon.h"
#include "app/UploadLogModel.h"
#include "app/ZLKWApplication.h"
#include "app/ZLKWClient.h"

#include "faults/FaultRelay.h"
#include "faults/ShopHost.h"
#include "support/FakeClock.h"
#include "support/FakeProgramControl.h"
#include "support/FirebirdServer.h"
#include "support/LoopbackSockets.h"
#include "support/RecordingMessageBox.h"
#include "support/RefusingPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int Rows = 3000;

// The data-packet signature (0xBDE01996, little-endian): the damage goes
// right after it, into the packet's version.
const QByteArray PacketSignature("\x96\x19\xE0\xBD", 4);

class WindowFaults : public ::testing::Test
{
protected:
    // As the program entry leaves a window that started without the service.
    std::unique_ptr<TMainForm> openOffline()
    {
        state.AppPath = host.dir.path();
        state.LocalDataBaseFile = host.databaseFile();
        state.SignInStatus = -1;
        return std::make_unique<TMainForm>(
            TMainForm::Seams{messages, program, clock, module, state, host.dir.programFile()});
    }

    // The program entry up to its event loop.
    TMainForm *startClient()
    {
        client.emplace(ZLKWClient::Seams{messages, program, instanceLock, clock, host.dir.programFile()});
        EXPECT_TRUE(client->Admit());
        return client->SignIn();
    }

    // The entry installs its module as the error hook; it must not outlive the client.
    void TearDown() override { ZLKWApplication::setErrorHandler({}); }

    ShopHost host{Rows};
    RecordingMessageBox messages;
    FakeProgramControl program;
    FakeClock clock{QDateTime::currentDateTime()};
    ProgramState state;
    TConnectionModule module{messages, host.dir.programFile()};
    SingleInstanceLock instanceLock{u"ZLKWClient"_s};
    std::optional<ZLKWClient> client;
};

// The log packet of the start arrives damaged: the program's error hook
// reports it once, the window opens, and the next upload by hand goes
// through and fills the log.
TEST_F(WindowFaults, ReportsADamagedLogPacketAtTheStartAndStaysUsable)
{
    host.service.start();
    FaultRelay relay(host.service.port(), FaultRelay::Plan::corruptReply(PacketSignature, 4));
    host.configure(relay.address());
    TMainForm *form = startClient();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(relay.hasStruck());
    EXPECT_EQ(messages.texts(),
              QStringList{u"其它错误: \rInvalid data packet: version 65535.65535 is not supported (offset 8)"_s});
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->controls().DBGridEh1->updatesEnabled()) << "the grid, its header too, is not painted";
    EXPECT_EQ(form->controls().cdsLog->rowCount(), 0);
    EXPECT_EQ(client->connectionModule()->ServiceConnection(), nullptr);

    host.configure(host.service.address());
    messages.setNextAnswer(true);
    form->bbtnBackUpClick();
    EXPECT_EQ(host.storedFiles().size(), 1);
    EXPECT_EQ(host.logRows(), 1);
    EXPECT_EQ(form->controls().cdsLog->rowCount(), 1);
    EXPECT_EQ(form->uploadState().HandCount, 1);
    EXPECT_EQ(form->controls().TrayIcon1->lastBalloon(), u"数据成功上传！"_s);
    EXPECT_EQ(host.workFiles(), QStringList());
}

// The sign-in call of the start breaks under a garbled reply: one
// translated message, and the window opens without the service instead of
// the program dying before its event loop.
TEST_F(WindowFaults, OpensTheWindowOfflineWhenTheSignInBreaksAtTheStart)
{
    host.service.start();
    FaultRelay relay(host.service.port(),
                     FaultRelay::Plan::answerGarbage("TClientRule.CheckUser", QByteArray("\x00\xFF garbage", 10)));
    host.configure(relay.address());
    TMainForm *form = startClient();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(relay.hasStruck());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(u"其它错误: \rUnexpected byte at position: "_s))
        << messages.texts().front().toStdString();
    EXPECT_EQ(client->state().SignInStatus, -1);
    EXPECT_EQ(client->connectionModule()->ServiceConnection(), nullptr);
    EXPECT_TRUE(form->controls().bbtnJoinService->isVisibleTo(form));
    EXPECT_FALSE(program.isTerminating());
}

// Filling the window in takes longer than ten seconds on a slow line: the
// window goes out of sight ten seconds after it appears, not at once (while
// it was still being made) and then never.
TEST_F(WindowFaults, PutsTheWindowAwayTenSecondsAfterItAppearsOnASlowStart)
{
    host.service.start();
    FaultRelay relay(host.service.port(), FaultRelay::Plan::delayReply("TClientRule.GetCurDateTime", 10500ms));
    host.configure(relay.address());
    TMainForm *form = startClient();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(relay.hasStruck());
    EXPECT_TRUE(form->isVisible() && !form->isMinimized());
    ASSERT_TRUE(form->controls().tmrHide.isActive()) << "the hide timer ran out before the window appeared";
    EXPECT_GT(form->controls().tmrHide.remainingTime(), 9000);
    EXPECT_TRUE(QTest::qWaitFor([form] { return !form->isVisible() || form->isMinimized(); }, 11000));
}

struct SlowService
{
    const char *name;
    FaultRelay::Plan plan;
};

void PrintTo(const SlowService &c, std::ostream *out)
{
    *out << c.name;
}

// Small time-outs in zlkw.ini; the relay makes the service slower than them.
class SlowServiceFaults : public WindowFaults, public ::testing::WithParamInterface<SlowService>
{
};

// A reply later than the read time-out, at the job's first call or while
// the archive travels: the time-out ends the wait, the job ends with its
// message, nothing is stored or counted, and the window is ready again.
TEST_P(SlowServiceFaults, EndsTheJobWithItsMessageWhenTheReadTimeOutFires)
{
    host.service.start();
    FaultRelay relay(host.service.port(), GetParam().plan);
    host.configure(relay.address(), false, u"ConnectTimeout=1000\nReadTimeout=1000\n"_s);
    const auto form = openOffline();
    messages.setNextAnswer(true);
    form->bbtnBackUpClick();
    EXPECT_TRUE(relay.hasStruck());
    ASSERT_EQ(messages.shown().size(), 2u) << messages.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(messages.shown()[0].isQuestion);
    EXPECT_EQ(messages.shown()[1].text, u"备份出错！"_s);
    EXPECT_EQ(host.storedFiles(), QStringList());
    EXPECT_EQ(host.logRows(), 0);
    EXPECT_EQ(host.workFiles(), QStringList());
    EXPECT_TRUE(form->controls().tsbtnBackUp->isEnabled());
    EXPECT_EQ(module.ServiceConnection(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, SlowServiceFaults,
    ::testing::Values(SlowService{"reply_after_the_time_out",
                                  FaultRelay::Plan::delayReply("TClientRule.GetByUserName", 3s)},
                      SlowService{"upload_stalls", FaultRelay::Plan::holdRequest("TUpdateRule.UpdateFile", 20'000)}),
    [](const auto &test) { return std::string(test.param.name); });

// A service that never accepts (its listen queue is full): the connect
// time-out ends the wait with the translated message and the tray notice.
TEST_F(WindowFaults, GivesUpOnAServiceThatNeverAcceptsAfterTheConnectTimeOut)
{
    host.service.start();
    // Backlog 0 holds one connection; the kernel drops the SYNs of the next.
    quint16 port = 0;
    const int listener = listenOnLoopback(0, port);
    const int filler = connectToLoopback(port);
    ASSERT_GE(filler, 0);
    const QString full = u"127.0.0.1:"_s + QString::number(port);

    // The network probe reaches the vendor's site; the service does not answer.
    host.configure(full, false,
                   u"ConnectTimeout=1000\nReadTimeout=1000\n[Vendor]\nWebSite="_s + host.service.address() + u'\n');
    const auto form = openOffline();
    form->bbtnBackUpClick();
    ::close(filler);
    ::close(listener);
    EXPECT_EQ(messages.texts(), QStringList{u"其它错误: \rConnection timeout error"_s});
    EXPECT_EQ(form->controls().TrayIcon1->lastBalloon(), u"本地网络和服务器不通请检查！"_s);
    EXPECT_EQ(host.logRows(), 0);
    EXPECT_TRUE(form->controls().tsbtnBackUp->isEnabled());
}

// While the job waits for a late reply, the window goes on handling its
// events: a call queued the moment the relay holds the reply back runs
// while the connection still waits, not after the time-out. A blocking
// wait would freeze the window for up to [Server] ReadTimeout per call
// (120 s by default).
TEST_F(WindowFaults, KeepsHandlingEventsWhileTheJobWaitsForTheService)
{
    host.service.start();
    bool jobRunning = false;
    bool handled = false;
    bool handledWhileWaiting = false;
    QObject receiver;
    FaultRelay::Plan plan = FaultRelay::Plan::delayReply("TClientRule.GetByUserName", 3s);
    plan.onFault = [&] {
        QMetaObject::invokeMethod(
            &receiver,
            [&] {
                handled = true;
                // Still waiting: the job runs and its connection is open.
                handledWhileWaiting = jobRunning && module.ServiceConnection() && module.ServiceConnection()->isOpen();
            },
            Qt::QueuedConnection);
    };
    FaultRelay relay(host.service.port(), plan);
    host.configure(relay.address(), false, u"ReadTimeout=1000\n"_s);
    const auto form = openOffline();
    messages.setNextAnswer(true);
    jobRunning = true;
    form->bbtnBackUpClick();
    jobRunning = false;
    QCoreApplication::processEvents();
    ASSERT_TRUE(handled);
    EXPECT_TRUE(handledWhileWaiting) << "the window handled nothing while it waited for the service";
}

// What a job killed while it held the database's backup lock leaves: the
// lock, through the server that holds the database, and its record with
// the identifier the server gave the lock.
class LeftLock : public WindowFaults
{
protected:
    void SetUp() override
    {
        host.setDatabaseAccount(u"SYSDBA"_s, QString::fromLatin1(FirebirdServer::Password));
        QDir().mkpath(host.backupDirectory());
        QProcess nbackup;
        nbackup.setProcessEnvironment(FirebirdServer::accountEnvironment());
        nbackup.start(u"nbackup"_s, {u"-L"_s, server.connection(host.databaseFile())});
        ASSERT_TRUE(nbackup.waitForFinished(60'000) && nbackup.exitCode() == 0);
        BackupLockRecord(host.backupDirectory() + u"/BackupLock.txt"_s)
            .write({server.connection(host.databaseFile()),
                    host.databaseFile(),
                    QDateTime::currentDateTimeUtc(),
                    {},
                    DatabaseHeader::backupIdOf(host.databaseFile())});
        ASSERT_TRUE(isLocked());
    }

    void configure(const QString &address, const QString &login = u"demo"_s) const
    {
        host.configure(address, false, u"[Firebird]\nServer="_s + server.name() + u'\n');
        QString settings = QString::fromUtf8(host.dir.read(u"zlkw.ini"_s));
        host.dir.writeUtf8(u"zlkw.ini"_s, settings.replace(u"LoginName=demo"_s, u"LoginName="_s + login));
    }
    bool isLocked() const
    {
        return DatabaseHeader::backupLockOf(host.databaseFile()) != DatabaseHeader::BackupLock::None;
    }

    FirebirdServer server;
};

// The sign-in is refused, so the program ends at its start, every start of
// the day: the lock is released before it, not left growing its delta.
TEST_F(LeftLock, TheStartReleasesItThoughTheSignInIsRefused)
{
    host.service.start();
    configure(host.service.address(), u"nobody"_s);
    client.emplace(ZLKWClient::Seams{messages, program, instanceLock, clock, host.dir.programFile()});
    ASSERT_TRUE(client->Admit());
    EXPECT_FALSE(isLocked());
    EXPECT_EQ(client->SignIn(), nullptr);
    EXPECT_EQ(host.workFiles(), QStringList());
}

// A window that started without the service: its automatic-upload timer,
// which comes by every five minutes, releases the lock although it cannot
// sign in.
TEST_F(LeftLock, TheTimerReleasesItWhileTheServiceIsDown)
{
    configure(u"127.0.0.1:"_s + QString::number(refusingPort()));
    const std::unique_ptr<TMainForm> form = openOffline();
    form->controls().tmrAutoBuckUp.start(1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !isLocked(); }, 60'000));
    EXPECT_EQ(host.workFiles(), QStringList());
    EXPECT_EQ(messages.texts(), QStringList());
}

} // namespace
