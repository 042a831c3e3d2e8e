#include "HostDirectory.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ToolRun
{
    int exitCode;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList &arguments, const QString &program = QStringLiteral(ZLKW_TOOL_BINARY))
{
    QProcess tool;
    tool.start(program, arguments);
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
    const ToolRun run = runTool({u"decrypt"_s, u"12 4"_s});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, u"错误：不是十六进制的字符串！\n"_s);
}

TEST(SupportTool, RefusesUnknownUsage)
{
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
    EXPECT_EQ(runTool({u"encrypt"_s, u"demo"_s}, copy).out, u"DB613549F2ED9628\n"_s);
}

} // namespace
