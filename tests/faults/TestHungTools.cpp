// Firebird tools that never return, as they hang on a server that has
// stopped answering: each is ended at its deadline (set short in
// zlkw.ini), with what it started, and the job or the restore goes on or
// ends along its usual way, telling the owner which tool was ended after
// how long. Real zlkw-tool processes, a real Firebird server holding the
// database, the real tools wherever they do not hang, the stand-in
// service.
#include "faults/ShopHost.h"
#include "support/FirebirdServer.h"
#include "support/ProcessWatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;
using ProcessWatch::goneWithin;
using ProcessWatch::noProcessNamesWithin;

namespace {

constexpr int Rows = 2000;

// What a hung tool is allowed here: it never returns, so a short one
// cannot be missed; zlkw.ini gives it in milliseconds.
const QString Allowed = u"2000"_s;
const QString AllowedText = u"2 秒"_s;

// A Firebird installation, as zlkw-tool finds it (bin/gfix, bin/gbak,
// bin/nbackup), whose tools are the real ones but for one run: the one of
// `tool` whose first argument is `argument`. That run (after doing its
// work with the real tool, when it hangs only then) writes its pid to
// bin/<tool>.pid, starts a child that waits until this test's process
// ends (tail --pid, away from the tool's output), and waits for it: it
// returns only when the test has gone. Both processes name the script.
class HungFirebird
{
public:
    HungFirebird(const QString &tool, const QString &argument, bool afterItsWork = false)
        : m_hung(tool)
    {
        QDir().mkpath(m_dir.filePath(u"bin"_s));
        for (const QString &name : {u"gfix"_s, u"gbak"_s, u"nbackup"_s}) {
            QByteArray text = "#!/bin/sh\n";
            if (name == tool)
                text += "if [ \"$1\" = " + argument.toUtf8() + " ]; then\n"
                    + (afterItsWork ? "  /usr/bin/" + name.toUtf8() + " \"$@\"\n" : QByteArray())
                    + "  echo $$ > \"$0.pid\"\n  tail --pid=" + QByteArray::number(QCoreApplication::applicationPid())
                    + " -f \"$0\" >/dev/null &\n  wait\n  exit 1\nfi\n";
            text += "exec /usr/bin/" + name.toUtf8() + " \"$@\"\n";
            QFile script(m_dir.filePath(u"bin/"_s + name));
            if (!script.open(QIODevice::WriteOnly) || script.write(text) != text.size())
                throw std::runtime_error("cannot write bin/" + name.toStdString());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    QString path() const { return m_dir.path(); }
    QString script() const { return m_dir.filePath(u"bin/"_s + m_hung); }
    // The hung run's pid; empty when it never ran.
    QString pid() const
    {
        QFile file(script() + u".pid"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
    }

private:
    QString m_hung;
    QTemporaryDir m_dir;
};

// The ended tool: it had run (its pid was told), and neither it nor its
// child runs any more; it could not have ended by itself.
void expectEnded(const HungFirebird &firebird)
{
    const QString pid = firebird.pid();
    ASSERT_FALSE(pid.isEmpty()) << "the hung tool never ran";
    EXPECT_TRUE(goneWithin(pid)) << "the hung tool, pid " << pid.toStdString() << ", still runs";
    EXPECT_TRUE(noProcessNamesWithin(firebird.script())) << "what the hung tool started still runs";
}

struct HungUpload
{
    const char *name;
    // The run that hangs.
    QString tool;
    QString argument;
    // Its deadline's keys in [Firebird]: <key>Deadline, <key>DeadlinePerGB.
    QString key;
    bool checkDataBase;
    // What the owner is told (error stream) or the log says (output).
    QString told;
    QString remark;
    QString storedAs;
    // The lock nbackup was to release stays, and its record in BackUp/
    // with it, for the next job to release.
    bool lockStays;
    // The run hangs after it did its work.
    bool afterItsWork = false;
};

void PrintTo(const HungUpload &c, std::ostream *out)
{
    *out << c.name;
}

class HungTools : public ::testing::TestWithParam<HungUpload>
{
protected:
    void SetUp() override
    {
        host.setDatabaseAccount(u"SYSDBA"_s, QString::fromLatin1(FirebirdServer::Password));
        host.service.start();
    }

    // zlkw.ini: the service, the server that holds the database, and, for
    // a hung tool, its installation and its deadline.
    void configure(bool checkDataBase, const HungFirebird *firebird = nullptr, const QString &key = {}) const
    {
        QString section = u"[Firebird]\nServer="_s + server.name() + u'\n';
        if (firebird != nullptr)
            section += u"Instance="_s + firebird->path() + u'\n' + key + u"Deadline="_s + Allowed + u'\n' + key
                + u"DeadlinePerGB=0\n"_s;
        host.configure(host.service.address(), checkDataBase, section);
    }

    bool isLocked() const { return server.headerAttributes(host.databaseFile()).contains(u"backup lock"_s); }

    ShopHost host{Rows};
    FirebirdServer server;
};

// The hung tool is ended; the upload goes the way a failure of that tool
// takes it, and names the tool and its deadline, never a wrong password
// or a damaged database. The next job, with the default deadlines, runs
// through and leaves nothing behind.
TEST_P(HungTools, AreEndedAtTheirDeadline)
{
    const HungUpload &c = GetParam();
    const HungFirebird firebird(c.tool, c.argument, c.afterItsWork);
    configure(c.checkDataBase, &firebird, c.key);
    const ToolRun job = host.upload();
    const QString said = job.out + job.err;
    ASSERT_EQ(job.exitCode, 0) << said.toStdString();
    EXPECT_TRUE(said.contains(c.told)) << said.toStdString();
    EXPECT_TRUE(said.contains(c.tool + u" 在 "_s + AllowedText + u"内没有结束，已被终止"_s)) << said.toStdString();
    EXPECT_FALSE(said.contains(u"数据帐户密码有误"_s)) << said.toStdString();
    EXPECT_FALSE(said.contains(u"数据库可能存在错误"_s)) << said.toStdString();
    expectEnded(firebird);
    ASSERT_EQ(host.storedFiles().size(), 1);
    EXPECT_TRUE(host.storedFiles().front().endsWith(c.storedAs)) << host.storedFiles().front().toStdString();
    EXPECT_EQ(host.log().front().remark, c.remark);
    EXPECT_EQ(isLocked(), c.lockStays);
    EXPECT_EQ(host.workFiles(), c.lockStays ? QStringList{u"BackupLock.txt"_s} : QStringList());

    configure(c.checkDataBase);
    const ToolRun next = host.upload();
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString() << next.out.toStdString();
    EXPECT_TRUE(next.out.contains(u"* 数据成功上传！"_s)) << next.out.toStdString();
    EXPECT_EQ(next.out.contains(u"已解除上次上传未能解除的数据库备份锁"_s), c.lockStays) << next.out.toStdString();
    EXPECT_FALSE(isLocked());
    EXPECT_EQ(host.workFiles(), QStringList());
    EXPECT_EQ(host.log().front().remark, c.checkDataBase ? u"数据已备份"_s : QString());
}

INSTANTIATE_TEST_SUITE_P(
    EachTool, HungTools,
    ::testing::Values(HungUpload{"gfix", u"gfix"_s, u"-v"_s, u"Gfix"_s, true,
                                 u"无法检测数据库！将上传未经检测的数据\n失败原因：gfix 在 2 秒内没有结束，已被终止"_s,
                                 u"数据库未能检测"_s, u" SHOP.FDB.7z"_s, false},
                      HungUpload{"gbak", u"gbak"_s, u"-backup"_s, u"Gbak"_s, true,
                                 u"备份数据失败！ 将上传备份前的数据\n失败原因：gbak 在 2 秒内没有结束，已被终止"_s,
                                 u"备份数据库失败"_s, u" SHOP.FDB.7z"_s, false},
                      // No lock, and the file at rest copied as it is.
                      HungUpload{"nbackup_lock", u"nbackup"_s, u"-L"_s, u"Nbackup"_s, false,
                                 u"未能加备份锁（nbackup 在 2 秒内没有结束，已被终止）"_s, QString(), u" SHOP.FDB.7z"_s,
                                 false},
                      // The server granted the lock before nbackup hung: the
                      // job releases it at once, and copies the file at rest.
                      HungUpload{"nbackup_lock_granted", u"nbackup"_s, u"-L"_s, u"Nbackup"_s, false,
                                 u"未能加备份锁（nbackup 在 2 秒内没有结束，已被终止）"_s, QString(), u" SHOP.FDB.7z"_s,
                                 false, true},
                      // The copy was taken under the lock, and is uploaded.
                      HungUpload{"nbackup_release", u"nbackup"_s, u"-N"_s, u"Nbackup"_s, false,
                                 u"数据库的备份锁未能解除（nbackup 在 2 秒内没有结束，已被终止）！"_s, QString(),
                                 u" SHOP.FDB.7z"_s, true}),
    [](const auto &test) { return std::string(test.param.name); });

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The restore's gbak -c, then its gfix, hung: each ended, the restore
// refused with the tool and its deadline, nothing left in the folder it
// made. Then the same archive restores there with the default deadlines.
TEST(HungRestore, EndsTheToolAndLeavesNothing)
{
    ShopHost host(Rows);
    host.startService(true);
    const ToolRun uploaded = host.upload();
    ASSERT_EQ(uploaded.exitCode, 0) << uploaded.err.toStdString();
    ASSERT_EQ(host.storedFiles().size(), 1);
    const QString archive = host.storedArchive(host.storedFiles().front());
    ASSERT_TRUE(archive.endsWith(u".gbk.7z"_s)) << archive.toStdString();
    const QString folder = host.dir.filePath(u"Restored/SHOP"_s);

    const struct
    {
        QString tool;
        QString argument;
        QString key;
    } cases[] = {{u"gbak"_s, u"-c"_s, u"Restore"_s}, {u"gfix"_s, u"-v"_s, u"Gfix"_s}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool.toStdString());
        const HungFirebird firebird(c.tool, c.argument);
        host.configure(host.service.address(), true,
                       u"[Firebird]\nInstance="_s + firebird.path() + u'\n' + c.key + u"Deadline="_s + Allowed + u'\n'
                           + c.key + u"DeadlinePerGB=0\n"_s);
        const ToolRun restore = host.restore({archive, u"--to"_s, folder});
        EXPECT_EQ(restore.exitCode, 1);
        EXPECT_TRUE(
            restore.err.contains(u"恢复失败："_s + c.tool + u" 在 "_s + AllowedText + u"内没有结束，已被终止"_s))
            << restore.err.toStdString();
        expectEnded(firebird);
        EXPECT_FALSE(QFileInfo::exists(host.dir.filePath(u"Restored"_s))) << filesIn(folder).join(u' ').toStdString();
    }

    host.configure(host.service.address(), true);
    const ToolRun restored = host.restore({archive, u"--to"_s, folder});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_EQ(filesIn(folder), QStringList{u"SHOP.FDB"_s});
}

} // namespace
