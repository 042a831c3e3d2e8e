/*
 * Runs the built zlkw-tool as a separate process and checks what a user or script sees: exit code,
 * output stream and error stream. Most tests go through one helper that starts the tool, waits for
 * it and hands back those three results. Where settings matter, a test first copies the tool into
 * a temporary host directory and writes the ini files next to it, because the tool reads them from
 * its own folder. Across the tests, exit code 0 means the command was carried out, 1 that it
 * failed or was refused, and 2 that the command line was wrong.
 */
#include "common/TQivSystem.h"

#include "support/DataSnapScript.h"
#include "support/FirebirdDatabase.h"
#include "support/HostDirectory.h"
#include "support/ScriptedPeer.h"
#include "support/StandinService.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct ToolRun
{
    int exitCode;
    QString out;
    QString err;
};

// Starts program directly with the argument list, without a shell, so spaces and Chinese text need
// no quoting. Tests that depend on settings pass their own copy of the tool; the others run the
// built binary where it lies.
ToolRun runTool(const QStringList &arguments, const QString &program = QStringLiteral(ZLKW_TOOL_BINARY))
{
    QProcess tool;
    tool.start(program, arguments);
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning ToolRun cannot do. A run that takes more than 10 seconds is therefore recorded as
    // a failure and the caller still continues.
    EXPECT_TRUE(tool.waitForFinished(10000));
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

// Reference cipher texts: OpenSSL DES-ECB over the GBK bytes
// (tests/fixtures/README.md).
TEST(SupportTool, EnciphersAndDeciphersThroughTheCodePage)
{
    struct Case
    {
        QStringList arguments;
        QString out;
    };
    // DES works on blocks of 8 bytes, so the lengths show the code page at work: 密码张三 is 4
    // characters of 2 GBK bytes, exactly one block and 16 hex digits, while the 11 bytes of
    // demo123demo take two blocks and 32 digits. The cases also fix that decrypt accepts
    // lower-case hex and that --key may stand before or after the command.
    for (const Case &c : {Case{{u"encrypt"_s, u"demo123demo"_s}, u"D2D7E44648539A47ACAE4A4135333DBA\n"_s},
                          Case{{u"encrypt"_s, u"密码张三"_s}, u"5C9096D721C0D039\n"_s},
                          Case{{u"decrypt"_s, u"3f21118d76d7676c"_s}, u"店长密码\n"_s},
                          Case{{u"encrypt"_s, u"demo"_s, u"--key"_s, u"12345678"_s}, u"DB613549F2ED9628\n"_s},
                          Case{{u"--key"_s, u"12345678"_s, u"decrypt"_s, u"DB613549F2ED9628"_s}, u"demo\n"_s}}) {
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.out, c.out) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.err, QString());
    }
}

TEST(SupportTool, ReportsTheCiphersErrorOnTheErrorStream)
{
    // The space makes the text invalid as hex. The command line itself is well formed, so this is
    // a failure with code 1, not a usage error with code 2.
    const ToolRun run = runTool({u"decrypt"_s, u"12 4"_s});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, u"错误：不是十六进制的字符串！\n"_s);
}

TEST(SupportTool, RefusesUnknownUsage)
{
    // In turn: no command, a command without its text, an unknown command, and --key without a
    // value.
    for (const QStringList &arguments : {QStringList{}, QStringList{u"encrypt"_s}, QStringList{u"sign"_s, u"x"_s},
                                         QStringList{u"encrypt"_s, u"x"_s, u"--key"_s}}) {
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(u"usage: zlkw-tool"_s));
    }
}

TEST(SupportTool, TakesTheKeyFromTheSettingsBesideIt)
{
    const HostDirectory dir;
    const QString copy = dir.filePath(u"zlkw-tool"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZLKW_TOOL_BINARY), copy));
    dir.writeUtf8(u"zlkw.ini"_s, u"[Cipher]\nKey=12345678\n"_s);
    // The expected text equals the one for --key 12345678 above, so the key must have come from
    // the ini file.
    EXPECT_EQ(runTool({u"encrypt"_s, u"demo"_s}, copy).out, u"DB613549F2ED9628\n"_s);
}

// data-packet.md §9.3 gives the XML form of the worked Delta.
TEST(SupportTool, DumpsADataPacketAsXml)
{
    const HostDirectory dir;
    QFile hex(QStringLiteral(ZLKW_FIXTURES_DIR "/packets/upload-delta.hex"));
    ASSERT_TRUE(hex.open(QIODevice::ReadOnly));
    // The fixture is hex text broken up by spaces and newlines; packet-dump is given the raw
    // bytes.
    dir.writeBytes(u"delta.bin"_s, QByteArray::fromHex(hex.readAll().replace(' ', "").replace('\n', "")));
    const ToolRun run = runTool({u"packet-dump"_s, dir.filePath(u"delta.bin"_s)});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(u"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                                 u"<FIELD attrname=\"F_USERNAME\" fieldtype=\"string\" WIDTH=\"20\"/>"_s));
    // The backslashes of D:\db\a.fdb come out as the character reference &#092; (decimal 92).
    EXPECT_TRUE(run.out.contains(u"<PARAMS DATASET_DELTA=\"1\"/></METADATA><ROWDATA>"
                                 u"<ROW RowState=\"4\" F_USERNAME=\"张三\" F_CLIENTPATH=\"D:&#092;db&#092;a.fdb\" "
                                 u"F_FILESIZE=\"12.50\" F_FILE=\"AQID\" F_FILENAME=\"a.7z\" F_TYPE=\"db\"/>"
                                 u"</ROWDATA></DATAPACKET>"_s))
        << run.out.toStdString();

    dir.writeBytes(u"junk.bin"_s, "not a packet");
    const ToolRun junk = runTool({u"packet-dump"_s, dir.filePath(u"junk.bin"_s)});
    EXPECT_EQ(junk.exitCode, 1);
    EXPECT_TRUE(junk.err.startsWith(u"Invalid data packet"_s));
}

// The tool beside an installed client calls the service with its settings.
TEST(SupportTool, CallsServerMethodsWithTheClientsSettings)
{
    StandinService service;
    service.addAccount(u"王小明"_s, u"secret"_s, u"50"_s, u"翎舟超市"_s);
    service.start();
    const HostDirectory dir;
    const QString tool = dir.filePath(u"zlkw-tool"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZLKW_TOOL_BINARY), tool));
    dir.writeAnsi(u"zlkw.ini"_s,
                  u"[Server]\nServer="_s + service.address()
                      + u"\n[LOGIN]\nLoginName=王小明\nLogoinPassword=F3F1A4E7A2FC9A8AA58B09C1F743C7F8\n"_s);

    // A refused sign-in is still a call that worked: the exit code stays 0, and the refusal shows
    // only in the printed out parameter and in the result, which comes last.
    const ToolRun signIn = runTool({u"call"_s, u"TClientRule.CheckUser"_s, u"王小明"_s, u"wrong"_s, u"HD"_s}, tool);
    EXPECT_EQ(signIn.exitCode, 0);
    EXPECT_TRUE(signIn.out.contains(u"oRemainDay = -2\n"_s)) << signIn.out.toStdString();
    EXPECT_TRUE(signIn.out.endsWith(u"result = false\n"_s));

    const ToolRun counts = runTool({u"call"_s, u"TLogRule.GetTodayUploadTimes"_s, u"王小明"_s}, tool);
    EXPECT_EQ(counts.exitCode, 0) << counts.err.toStdString();
    EXPECT_EQ(counts.out, u"oAutoCount = 0\noHandCount = 0\n"_s);

    const ToolRun account = runTool({u"call"_s, u"TClientRule.GetByUserName"_s, u"王小明"_s}, tool);
    EXPECT_TRUE(account.out.contains(u"f_username=\"王小明\""_s)) << account.out.toStdString();

    // The method's user name argument is left out, which counts as wrong usage (2), unlike a call
    // that fails on the way (1).
    EXPECT_EQ(runTool({u"call"_s, u"TLogRule.GetTodayUploadTimes"_s}, tool).exitCode, 2);
    // The service named in zlkw.ini is still running, so a refused connection also proves that
    // --server overrides the setting. 10061 is the Winsock number for a refused connection.
    const ToolRun refused
        = runTool({u"call"_s, u"TClientRule.GetCurDateTime"_s, u"--server"_s, u"127.0.0.1:1"_s}, tool);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, u"Socket Error # 10061\r\nConnection refused.\n"_s);
}

// A service whose stream never ends: the tool stops at the reply limit (its
// default, with no settings beside it) and says so, rather than growing
// until the machine runs out of memory. The peer gives up by itself at
// twice the limit.
TEST(SupportTool, StopsAStreamWithoutEndAtTheReplyLimit)
{
    // 67108864 bytes, the number the error message must show. As a constant it can be used in the
    // lambda below without a capture.
    constexpr std::int64_t Limit = 64 * 1024 * 1024;
    const ScriptedPeer peer(
        [](ScriptedPeer::Connection &c) { DataSnapScript::overlongStream(c, 1024 * 1024, 2 * Limit); });
    const HostDirectory dir;
    const QString tool = dir.filePath(u"zlkw-tool"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZLKW_TOOL_BINARY), tool));
    const ToolRun run = runTool(
        {u"call"_s, u"TClientRule.GetCurDateTime"_s, u"--server"_s, u"127.0.0.1:"_s + QString::number(peer.port())},
        tool);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, u"Reply of more than %1 bytes from the server\n"_s.arg(Limit));
    EXPECT_EQ(run.out, QString());
}

// The upload job without a window, for a server without a desktop.
TEST(SupportTool, UploadsFromAProgramDirectoryWithoutAWindow)
{
    StandinService service;
    service.addAccount(u"demo"_s, u"demo123"_s, u"50"_s, u"翎舟示范超市"_s);
    // "One automatic upload a day" must see the same day twice.
    service.keepToOneDay();
    service.start();
    const HostDirectory dir;
    const QString tool = dir.filePath(u"zlkw-tool"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZLKW_TOOL_BINARY), tool));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZLKW_SYSTEM_7Z_LIBRARY), dir.filePath(u"7z.so"_s)));
    FirebirdDatabase::create(dir.filePath(u"Data/SHOP.FDB"_s), 500);
    dir.writeAnsi(u"System.ini"_s, u"[DataBase]\r\nFile=Data/SHOP.FDB\r\n"_s);
    // The stored password is the cipher of the password followed by the login name: demo123 and
    // demo give demo123demo.
    dir.writeUtf8(u"zlkw.ini"_s,
                  u"[Server]\nServer="_s + service.address()
                      + u"\n[GBAK]\nIsCheckDB=1\n[LOGIN]\nLoginName=demo\nLogoinPassword="_s
                      + TQivSystem().PowerEncry(u"demo123demo"_s, u"quilt"_s) + u'\n');

    // Without --yes the tool asks first, on the error stream. Nothing answers here, so the run
    // must end with 1 and upload nothing; the count of two archives below would show a third.
    const ToolRun unconfirmed = runTool({u"upload"_s}, tool);
    EXPECT_EQ(unconfirmed.exitCode, 1);
    EXPECT_TRUE(unconfirmed.err.contains(u"现在您真的要上传数据吗？ [no"_s)) << unconfirmed.err.toStdString();

    const ToolRun manual = runTool({u"upload"_s, u"--yes"_s}, tool);
    EXPECT_EQ(manual.exitCode, 0) << manual.err.toStdString();
    EXPECT_TRUE(manual.out.contains(u"* 数据成功上传！"_s)) << manual.out.toStdString();
    // Gives the two uploads different service times within the same day.
    service.advanceClock(1s);

    // Must succeed although a manual upload was made just before: only automatic ones count
    // towards the daily limit.
    const ToolRun automatic = runTool({u"upload"_s, u"--auto"_s}, tool);
    EXPECT_EQ(automatic.exitCode, 0) << automatic.err.toStdString();
    const QStringList stored = QDir(service.dataDirectory() + u"/archives/demo"_s).entryList(QDir::Files);
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored[0].endsWith(u" SHOP.gbk.7z"_s));

    const ToolRun again = runTool({u"upload"_s, u"--auto"_s}, tool);
    EXPECT_EQ(again.exitCode, 1) << "one automatic upload a day";
    // Holds after the refused run too: no work files may stay behind in BackUp.
    EXPECT_TRUE(QDir(dir.filePath(u"BackUp"_s)).entryList(QDir::Files).isEmpty());
}

// A host file the job cannot use: plain text where the host keeps cipher
// text. The tool says why on its error stream and exits with code 1; it
// never aborts.
TEST(SupportTool, SaysWhyAnUnusableHostFileStopsTheUploadAndExitsWithOne)
{
    struct Case
    {
        const char *name;
        QString systemIni;
        QString err;
    };
    const HostDirectory dir;
    const QString tool = dir.filePath(u"zlkw-tool"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZLKW_TOOL_BINARY), tool));
    // Each case puts text that is not hex where a cipher is expected: ID for Type=1, PWD for
    // Type=2. The error stream is compared whole, so any further message, such as one about the
    // connection, fails the test.
    for (const Case &c : {Case{"address service", u"[DataBase]\r\nType=1\r\nID=zz\r\nPath=http://127.0.0.1:1\r\n"_s,
                               u"错误：不是十六进制的字符串！\n"_s},
                          Case{"publisher", u"[DataBase]\r\nType=2\r\nFile=DB.FDB\r\nPWD=店长密码\r\n"_s,
                               u"错误：不是十六进制的字符串！\n"_s}}) {
        dir.writeAnsi(u"System.ini"_s, c.systemIni);
        // Uses QProcess directly because ToolRun does not carry the exit status, which tells a
        // normal exit from a crash.
        QProcess run;
        run.start(tool, {u"upload"_s, u"--yes"_s});
        ASSERT_TRUE(run.waitForFinished(30'000)) << c.name;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(run.exitCode(), 1) << c.name;
        EXPECT_EQ(QString::fromUtf8(run.readAllStandardError()), c.err) << c.name;
    }
}

} // namespace
