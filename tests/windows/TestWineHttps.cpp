// Downloads over https through Qt's Schannel backend, that is Windows's
// own TLS, against `openssl s_server -HTTP` on 127.0.0.1 that
// scripts/windows-test starts with a self-signed certificate, which the
// tests make the Wine machine trust as a root. Its answer names its
// length, as web servers' do (Qt 5.15's Schannel socket loses an answer
// that only the closing of the connection ends). Windows 7's Schannel goes no further than
// TLS 1.2: a site that offers TLS 1.2 serves the file, one that offers
// TLS 1.3 alone is refused with a reason the shop's owner can pass on.
#include "settings/http/TInternetForm.h"

#include "app/update/AutoUpgrader.h"

#include "support/FakeProgramControl.h"
#include "support/HostDirectory.h"
#include "support/RecordingMessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

class WineHttps : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const QString certificate = qEnvironmentVariable("ZLKW_TLS_CERTIFICATE");
        if (certificate.isEmpty())
            return;
        QProcess helper;
        helper.start(QCoreApplication::applicationDirPath() + u"/zlkw-wine-helper.exe"_s,
                     {u"add-root-certificate"_s, certificate});
        helper.waitForFinished(60'000);
        helperOutput = helper.readAllStandardOutput().trimmed();
        trusted = helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0 && helperOutput == "added";
    }

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariable("ZLKW_TLS_CERTIFICATE").isEmpty())
            << "no TLS servers: run through scripts/windows-test";
        ASSERT_TRUE(trusted) << "the certificate was not added to the machine's root store: "
                             << helperOutput.toStdString() << " for "
                             << qEnvironmentVariable("ZLKW_TLS_CERTIFICATE").toStdString();
    }

    static inline bool trusted = false;
    static inline QByteArray helperOutput;
};

TEST_F(WineHttps, DownloadsOverTls12AndTellsWhyATls13OnlySiteIsRefused)
{
    const QByteArray served = readAll(qEnvironmentVariable("ZLKW_TLS_SERVED"));
    ASSERT_GT(served.size(), 100'000);
    const struct
    {
        const char *what;
        const char *address;
        bool downloaded;
        QString message;
    } cases[] = {
        {"TLS 1.2", "ZLKW_TLS12_URL", true, QString()},
        {"TLS 1.3 only", "ZLKW_TLS13_URL", false,
         u"下载数据出错!\r无法与 127.0.0.1 建立加密连接（TLS 握手失败）：服务器使用的加密协议版本本机的 Windows 不支持"
         u"（Windows 7 最高支持 TLS 1.2）。请联系软件服务商，让服务器也提供 TLS 1.2。"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString address = qEnvironmentVariable(c.address);
        ASSERT_TRUE(address.startsWith(u"https://127.0.0.1:"_s)) << address.toStdString();
        HostDirectory dir;
        const QString target = dir.filePath(u"7z.dll"_s);
        QString message = u"stale"_s;
        EXPECT_EQ(TInternetForm(10s, 60s).GetHttpFile(target, address, message, served.size() + 1024), c.downloaded);
        EXPECT_EQ(message, c.message) << message.toStdString();
        if (c.downloaded)
            EXPECT_TRUE(readAll(target) == served) << "the file differs from the one served";
        else
            EXPECT_FALSE(QFile::exists(target));
    }
}

// The update check reaches the site but cannot speak to it: the owner is
// told why, once, instead of the silence of a line that is down.
TEST_F(WineHttps, TheUpdateCheckTellsWhyATls13OnlySiteIsRefused)
{
    HostDirectory dir;
    RecordingMessageBox messages;
    FakeProgramControl program;
    const AutoUpgrader::Outcome outcome = AutoUpgrader(messages, program,
                                                       {QUrl(qEnvironmentVariable("ZLKW_TLS13_URL")), u"3.0.0.18"_s,
                                                        QByteArray(), 10s, 10s, 20s, 60s, dir.programFile(), 5s})
                                              .CheckForUpdate();
    EXPECT_EQ(outcome, AutoUpgrader::Outcome::Failed);
    EXPECT_EQ(
        messages.texts(),
        QStringList{AutoUpgrader::NoInformationText
                    + u"\r无法与 127.0.0.1 建立加密连接（TLS 握手失败）：服务器使用的加密协议版本本机的 Windows 不支持"
                      u"（Windows 7 最高支持 TLS 1.2）。请联系软件服务商，让服务器也提供 TLS 1.2。"_s});
}

} // namespace
