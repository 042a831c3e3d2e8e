/*
 * Runs TUpdateRule in process on packets built by UploadDelta and checks what an upload leaves in
 * the archive directory and in the upload log. The fixture's tests start with two accounts and
 * shop01 signed in; a refusal arrives as an Exception whose text is compared. Because upload()
 * makes a new rule object for each call, whatever one upload means to the next passes through the
 * database, the session, the clock and the files on disk.
 */
#include "common/Exception.h"

#include "connection/SessionState.h"
#include "methods/TLogRule.h"
#include "methods/TUpdateRule.h"
#include "stores/ServiceDatabase.h"
#include "stores/UploadLog.h"

#include "standin/StandinFixture.h"
#include "standin/UploadDelta.h"

#include <QDir>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr std::int64_t Megabyte = 1024 * 1024;

class StandinUpdateRule : public ::testing::Test
{
protected:
    StandinUpdateRule()
    {
        // Limits are megabytes scaled by 10 000, so shop01 may upload 1.00 MB.
        data.addAccount(u"shop01"_s, u"secret"_s, 1 * 10'000);
        data.addAccount(u"shop02"_s, u"secret"_s);
        session.signedInAccount = u"shop01"_s;
    }

    bool upload(const UploadDelta &delta)
    {
        return TUpdateRule({data.context, database, session}).UpdateFile(delta.packet());
    }

    // The refusal's text; fails the test when nothing was refused.
    QString refusal(const UploadDelta &delta)
    {
        try {
            upload(delta);
        } catch (const Exception &error) {
            return error.message();
        }
        ADD_FAILURE() << "stored " << delta.fileName.toStdString();
        return {};
    }

    static UploadDelta delta(const QString &fileName, const QByteArray &file = "7z-archive")
    {
        UploadDelta sent(u"shop01"_s, fileName, file);
        // 12 300 / 10 000 = 1.23 MB, stated independently of how many bytes the file holds.
        sent.fileSize = 12'300;
        return sent;
    }

    QStringList storedFiles(const QString &account = u"shop01"_s) const
    {
        // Hidden files are listed too, so a leftover with a dot name would also fail a test; a
        // missing directory gives an empty list.
        return QDir(data.context.config.archiveDirectory() + u'/' + account)
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    std::vector<UploadLogEntry> log() { return UploadLog(database).entriesOf(u"shop01"_s); }

    StandinFixture data;
    // Opened from the configuration in data, so data must be declared first; it then also outlives
    // the database.
    ServiceDatabase database{data.context.config.databasePath()};
    SessionState session;
};

TEST_F(StandinUpdateRule, StoresTheArchiveThenLogsIt)
{
    UploadDelta sent = delta(u"shop01 2026-12-11 21.06.16 DATA.gbk.7z"_s, QByteArray(70'000, 'z'));
    // The account matches despite its case, while the directory and the log use the spelling
    // shop01.
    sent.userName = u"SHOP01"_s;
    sent.remark = u"备份成功"_s;
    EXPECT_TRUE(upload(sent));

    const QString stored = data.archivePath(u"shop01"_s, sent.fileName);
    EXPECT_TRUE(data.directory.read(u"archives/shop01/"_s + sent.fileName) == sent.file);
    EXPECT_EQ(storedFiles(), QStringList{sent.fileName});
    const std::vector<UploadLogEntry> entries = log();
    ASSERT_EQ(entries.size(), 1U);
    const UploadLogEntry &entry = entries.front();
    EXPECT_EQ(entry.date, StandinFixture::Now);
    EXPECT_EQ(entry.userName, u"shop01"_s);
    EXPECT_EQ(entry.moveTel, QString());
    EXPECT_EQ(entry.clientName, u"张三超市"_s);
    EXPECT_EQ(entry.clientPath, u"D:\\db\\DATA.FDB"_s);
    EXPECT_EQ(entry.serverPath, stored);
    EXPECT_EQ(entry.type, u"手动上传"_s);
    // The log keeps the size the delta states; the 70 000 bytes sent would be about 0.07.
    EXPECT_EQ(entry.fileSize, 1.23);
    EXPECT_EQ(entry.remark, u"备份成功"_s);
    EXPECT_EQ(entry.ip, u"192.168.1.5"_s);
}

TEST_F(StandinUpdateRule, RefusesAndStoresNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(UploadDelta &, SessionState &)> change;
        QString message;
    };
    // The inner lambda holds its own copy of the name, since it is called after the argument is
    // gone.
    const auto fileName
        = [](const QString &name) { return [name](UploadDelta &d, SessionState &) { d.fileName = name; }; };
    for (const Case &c : {
             Case{"not signed in", [](UploadDelta &, SessionState &s) { s.signedInAccount.clear(); },
                  u"未登录或用户不符"_s},
             Case{"other account", [](UploadDelta &d, SessionState &) { d.userName = u"shop02"_s; },
                  u"未登录或用户不符"_s},
             Case{"parent", fileName(u".."_s), u"文件名不合法：.."_s},
             Case{"up and out", fileName(u"../shop02/x.7z"_s), u"文件名不合法：../shop02/x.7z"_s},
             Case{"windows path", fileName(u"..\\x.7z"_s), u"文件名不合法：..\\x.7z"_s},
             Case{"absolute", fileName(u"/tmp/x.7z"_s), u"文件名不合法：/tmp/x.7z"_s},
             Case{"empty name", fileName(QString()), u"文件名不合法："_s},
             Case{"empty file", [](UploadDelta &d, SessionState &) { d.file.clear(); }, u"上传的文件为空"_s},
             Case{"over the limit", [](UploadDelta &d, SessionState &) { d.file = QByteArray(Megabyte + 100, 'z'); },
                  u"文件大小超过账户的上传上限（1.00MB）"_s},
         }) {
        UploadDelta sent = delta(u"a.7z"_s);
        c.change(sent, session);
        EXPECT_EQ(refusal(sent), c.message) << c.name;
        // Undoes the case that signed out; otherwise the later ones could be refused for that
        // instead of their own reason.
        session.signedInAccount = u"shop01"_s;
    }
    EXPECT_TRUE(storedFiles().isEmpty());
    EXPECT_TRUE(storedFiles(u"shop02"_s).isEmpty());
    EXPECT_TRUE(log().empty());
}

TEST_F(StandinUpdateRule, AllowsThreeUploadsOfAnyTypeADay)
{
    data.clock->set(StandinFixture::Now.addDays(-1));
    for (const QString &name : {u"y1.7z"_s, u"y2.7z"_s, u"y3.7z"_s})
        EXPECT_TRUE(upload(delta(name)));
    data.clock->set(StandinFixture::Now);
    // One automatic and two manual uploads fill the day's three together; yesterday's three do not
    // count.
    UploadDelta automatic = delta(u"t1.7z"_s);
    automatic.type = u"自动上传"_s;
    EXPECT_TRUE(upload(automatic));
    EXPECT_TRUE(upload(delta(u"t2.7z"_s)));
    EXPECT_TRUE(upload(delta(u"t3.7z"_s)));
    EXPECT_EQ(refusal(delta(u"t4.7z"_s)), u"今天已上传3次，不能再上传"_s);

    // Starts at -1 so that a call leaving a count untouched cannot pass.
    int automaticCount = -1;
    int manualCount = -1;
    TLogRule({data.context, database, session}).GetTodayUploadTimes(u"shop01"_s, automaticCount, manualCount);
    EXPECT_EQ(automaticCount, 1);
    EXPECT_EQ(manualCount, 2);
    // Three from yesterday and three from today; the refused t4.7z left none.
    EXPECT_EQ(storedFiles().size(), 6);

    data.clock->set(StandinFixture::Now.addDays(1));
    EXPECT_TRUE(upload(delta(u"t4.7z"_s)));
}

// The client rounds bytes / 1024 / 1024 to four places, half to even,
// before comparing with the limit; 32 768 bytes are exactly 0.03125 MB.
TEST(StandinUploadLimit, RoundsMegabytesAsTheClientDoes)
{
    struct Case
    {
        std::int64_t bytes;
        std::int64_t limit;
        bool exceeds;
    };
    // In units of 0.0001 MB, a megabyte and 100 bytes make 10 000.95, which rounds to 10 001 and
    // exceeds 10 000; with 10 bytes it is 10 000.1 and passes. The halves go to the even
    // neighbour: 312.5 down to 312, 937.5 up to 938. With limit 0, one byte rounds to 0 and
    // passes, while 60 bytes make 0.57, round to 1 and exceed.
    for (const Case &c :
         {Case{Megabyte, 10'000, false}, Case{Megabyte + 10, 10'000, false}, Case{Megabyte + 100, 10'000, true},
          Case{32'768, 312, false}, Case{32'768, 311, true}, Case{98'304, 938, false}, Case{98'304, 937, true},
          Case{0, 0, false}, Case{1, 0, false}, Case{60, 0, true}})
        EXPECT_EQ(TUpdateRule::exceedsLimit(c.bytes, c.limit), c.exceeds) << c.bytes << " bytes, limit " << c.limit;
}

TEST_F(StandinUpdateRule, TakesTheArchiveBackWhenTheLogRefuses)
{
    // The trigger makes SQLite abort each insert into upload_log, so the upload fails at its log
    // entry and the archive must be gone afterwards.
    QSqlQuery trigger = database.prepare(u"CREATE TRIGGER refuse BEFORE INSERT ON upload_log "
                                         u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    ServiceDatabase::run(trigger);
    const QString message = refusal(delta(u"a.7z"_s));
    EXPECT_TRUE(message.contains(u"disk full"_s)) << message.toStdString();
    EXPECT_TRUE(storedFiles().isEmpty());
}

TEST_F(StandinUpdateRule, NeverReplacesAStoredArchive)
{
    EXPECT_TRUE(upload(delta(u"a.7z"_s, "first")));
    // The second upload carries other bytes under the same name, so the file's content shows which
    // one was kept.
    EXPECT_EQ(refusal(delta(u"a.7z"_s, "second")), u"服务器上已有同名文件：a.7z"_s);
    EXPECT_EQ(data.directory.read(u"archives/shop01/a.7z"_s), "first");
    EXPECT_EQ(log().size(), 1U);
}

} // namespace
