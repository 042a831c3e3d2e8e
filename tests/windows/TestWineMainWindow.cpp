// The main window of the Windows program, offscreen, signed in to the
// Linux stand-in service: its layout, the customer and the upload log.
#include "common/TQivSystem.h"
#include "platform/WorkstationId.h"

#include "settings/ProgramState.h"

#include "service/TClientRuleClient.h"
#include "service/TConnectionModule.h"

#include "app/TMainForm.h"
#include "app/UploadLogModel.h"

#include "support/FakeClock.h"
#include "support/FakeProgramControl.h"
#include "support/HostDirectory.h"
#include "support/RecordingMessageBox.h"
#include "windows/LinuxStandin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A shop's installation in a temporary folder, with recording fakes around the real connection
// module. The members are built in the order they are declared, so module must stay below messages
// and dir, which its initializer uses.
class WineMainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing tries to
        // connect to an empty address.
        ASSERT_FALSE(LinuxStandin::address().isEmpty()) << "run through scripts/windows --test";
        dir.writeBytes(u"Data/SHOP.FDB"_s, "firebird");
        QDir().mkpath(dir.filePath(u"Firebird"_s));
        for (const QString &tool : {u"gfix.exe"_s, u"gbak.exe"_s})
            QFile::copy(QCoreApplication::applicationDirPath() + u'/' + tool, dir.filePath(u"Firebird/"_s + tool));
        // The sign-in text is the password followed by the account, demo123 + demo, put through
        // PowerEncry; the test hands CheckUser the same value.
        dir.writeAnsi(u"zlkw.ini"_s,
                      u"[Server]\nServer="_s + LinuxStandin::address()
                          + u"\n[GBAK]\nGbakTime=21:00:00\n[LOGIN]\nLoginName=demo\nLogoinPassword="_s
                          + TQivSystem().PowerEncry(u"demo123demo"_s, u"quilt"_s) + u"\n[Firebird]\nInstance="_s
                          + QDir::toNativeSeparators(dir.filePath(u"Firebird"_s)) + u"\n[Vendor]\nDownloadBase="_s
                          + LinuxStandin::httpBase() + u'\n');
        state.AppPath = dir.path();
        state.LocalDataBaseFile = QDir::toNativeSeparators(dir.filePath(u"Data/SHOP.FDB"_s));
    }

    HostDirectory dir;
    RecordingMessageBox messages;
    FakeProgramControl program;
    FakeClock clock{QDateTime::currentDateTime()};
    ProgramState state;
    TConnectionModule module{messages, dir.programFile()};
};

TEST_F(WineMainWindow, ShowsTheCustomerAndTheLogOfTheService)
{
    // The order matters: the connection is made first, CheckUser then fills state.SignInStatus
    // through it, and the form is built on both.
    module.ReConnectDataBase();
    QString message;
    QDateTime date;
    ASSERT_TRUE(TClientRuleClient(module.ServiceConnection())
                    .CheckUser(u"demo"_s, TQivSystem().PowerEncry(u"demo123demo"_s, u"quilt"_s),
                               WorkstationId::current(), message, state.SignInStatus, date));
    TMainForm form(TMainForm::Seams{messages, program, clock, module, state, dir.programFile()});
    form.show();
    EXPECT_EQ(form.windowTitle(), u"琥珀岗哨--数据保险柜 版本(R):3.0.0.18"_s);
    EXPECT_EQ(form.size(), QSize(663, 457));
    EXPECT_EQ(form.controls().sLabelClientName->text(), u"翎舟示范超市"_s);
    EXPECT_EQ(form.controls().sLabelPath->text(), u"文件路径:"_s + state.LocalDataBaseFile);
    EXPECT_EQ(form.controls().sLabelAutoTime->text(), u"自动备份时间:21:00:00"_s);
    // Sections count from 0, so 2 is the third column.
    EXPECT_EQ(form.controls().cdsLog->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), u"上传路径"_s);
    // The recorded message texts are printed on failure, as they tell why the program wanted to
    // end.
    EXPECT_EQ(program.terminations, 0) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // SetUp makes the Data and Firebird folders but no BackUp, so finding it shows that the
    // program's start created it.
    EXPECT_TRUE(QFileInfo(dir.filePath(u"BackUp"_s)).isDir());
}

} // namespace
