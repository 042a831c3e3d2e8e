/*
 * Runs the form that publishes and looks up a shop's internet address against small HTTP servers
 * inside the test. The operations come in two forms: one reports failure through the injected
 * message box, the other, with a NoMsgbox name, through an output string, and the tests check that
 * the two channels stay apart. The fixture first moves the process into a directory of its own,
 * because downloads land in the current directory. From there the tests go from a full round trip,
 * through the parsing of single replies, to failing servers and blank addresses.
 */
#include "common/Exception.h"

#include "settings/http/TInternetForm.h"
#include "settings/http/TSetInternetForm.h"

#include "support/HostDirectory.h"
#include "support/RecordingMessageBox.h"
#include "support/RefusingPort.h"
#include "support/StandinService.h"
#include "support/TestWebServer.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Compared as a whole, so the host named in it has to equal the one passed to the constructor of
// each form under test.
const QString NetworkMessage
    = u"网络出错,下载失败。请检查您的电脑是否能正常上网(请打开网址www.vendor.example检查能否正常上网)"_s;

// Each reply lands in "123.XML" in the current directory; the tests run in
// a directory of their own and check that nothing is left there.
class SetInternetForm : public ::testing::Test
{
protected:
    void SetUp() override { QDir::setCurrent(workDir.path()); }
    // Runs before the fixture's members are destroyed, so the process has already left workDir
    // when that object goes.
    void TearDown() override { QDir::setCurrent(m_previous); }

    bool workDirIsEmpty() const { return QDir(workDir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot); }

    HostDirectory workDir;
    RecordingMessageBox messages;
    // Declared after messages because members are constructed in order of declaration and this one
    // is given the message box.
    TSetInternetForm form{messages, u"www.vendor.example"_s, 2s, 10s};

private:
    // Read while the fixture is constructed, before SetUp changes the directory.
    QString m_previous = QDir::currentPath();
};

// Values with characters that mean something in a URL arrive as they were
// typed, and the answers come back through the real service.
TEST_F(SetInternetForm, PublishesAndLooksUpAtTheAddressService)
{
    StandinService service;
    service.addAccount(u"shop01"_s, u"p&w #1%"_s, u"50"_s, u"门店"_s);
    service.start(true);
    const QString published = u":/srv/翎舟 data&x=1#?.fdb"_s;

    EXPECT_TRUE(form.SetInternetIP(u"shop01"_s, u"p&w #1%"_s, service.httpBase(), published));
    EXPECT_EQ(form.GetInternetIP(u"shop01"_s, u"p&w #1%"_s, service.httpBase()), u"127.0.0.1"_s + published);
    EXPECT_EQ(form.GetLocalInternetIP(service.httpBase()), u"127.0.0.1"_s);
    EXPECT_EQ(TInternetForm(2s).GetInternetIP(u"shop01"_s, u"p&w #1%"_s, service.httpBase()),
              u"127.0.0.1"_s + published);
    // A wrong password is an answer, not a failed request: the result is empty, and the check at
    // the end of the test shows that no message appeared.
    EXPECT_EQ(form.GetInternetIP(u"shop01"_s, u"wrong"_s, service.httpBase()), QString());

    // Starts non-empty to prove that a successful call clears the text instead of leaving it
    // alone.
    QString message = u"stale"_s;
    EXPECT_TRUE(form.SetInternetIPNoMsgbox(u"shop01"_s, u"p&w #1%"_s, service.httpBase(), u":D:\\x.fdb"_s, message));
    EXPECT_EQ(message, QString());
    message = u"stale"_s;
    // The second publication has replaced the first, so the lookup now gives the new path.
    EXPECT_EQ(form.GetInternetIPNoMsgbox(u"shop01"_s, u"p&w #1%"_s, service.httpBase(), message),
              u"127.0.0.1:D:\\x.fdb"_s);
    EXPECT_EQ(message, QString());
    EXPECT_EQ(form.GetLocalInternetIPNoMsgbox(service.httpBase(), message), u"127.0.0.1"_s);

    EXPECT_TRUE(messages.shown().empty());
    EXPECT_TRUE(workDirIsEmpty());
}

// Text of nested elements is joined, only the ends are trimmed, and the first body wins. The root
// has to be html with body as its direct child. Anything else, even a reply that does not parse,
// gives an empty answer without a message, since the request itself succeeded.
TEST_F(SetInternetForm, TakesTheTrimmedBodyTextOfTheReply)
{
    const struct
    {
        const char *reply;
        QString answer;
    } cases[] = {
        {"<html><body>  10.0.0.9 \r\n\t</body></html>", u"10.0.0.9"_s},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><head/><body><b>10.0.0.9</b>:C:\\d.fdb</body></html>",
         u"10.0.0.9:C:\\d.fdb"_s},
        {"<html><body>店 1</body><body>second</body></html>", u"店 1"_s},
        {"<html><body></body></html>", QString()},
        // An HTML page, not XML: the <br> is never closed.
        {"<html><body>10.0.0.9<br></body></html>", QString()},
        {"<root><body>10.0.0.9</body></root>", QString()},
        {"<html><div><body>10.0.0.9</body></div></html>", QString()},
        {"", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        // A new server for each case, so the request count below starts from zero.
        const TestWebServer site([&c](const QByteArray &) { return TestWebServer::ok(c.reply); });
        EXPECT_EQ(form.GetInternetIP(u"a&b"_s, u"p w"_s, site.url(QString())), c.answer);
        // Fatal on failure, because the next line indexes the first request.
        ASSERT_EQ(site.requests().size(), 1);
        // The ampersand in a&b has to become %26, or it would end the ClientID value early; the
        // space in the password goes as %20.
        EXPECT_TRUE(site.requests()[0].startsWith("GET /get.asp?ClientID=a%26b&Password=p%20w HTTP/1.1\r\n"));
        EXPECT_TRUE(messages.shown().empty());
        EXPECT_TRUE(workDirIsEmpty());
    }
}

// One message per failed request, or none and the text in oMessage; the
// lookups give empty, the publication false. A service that answers without
// end, or too slowly to finish within the deadline, has failed too.
TEST_F(SetInternetForm, ReportsAServiceThatCannotBeReached)
{
    // A valid reply, so the trickling server can fail only through its slowness. It is declared
    // before that server, whose handler refers to it.
    const QByteArray answer = "<html><body>10.0.0.9</body></html>";
    const TestWebServer broken([](const QByteArray &) { return TestWebServer::status("500 Internal Server Error"); });
    const TestWebServer silent([](const QByteArray &) { return TestWebServer::Response{{}, false}; });
    const TestWebServer flooding([](const QByteArray &) { return TestWebServer::flooding(32 * 1024 * 1024); });
    const TestWebServer trickling([&answer](const QByteArray &) {
        TestWebServer::Response response = TestWebServer::ok(answer);
        response.trickle = 300ms;
        return response;
    });
    const QString bases[] = {u"http://127.0.0.1:"_s + QString::number(refusingPort()), broken.url(QString()),
                             silent.url(QString()), flooding.url(QString()), trickling.url(QString())};
    for (const QString &base : bases) {
        SCOPED_TRACE(base.toStdString());
        QElapsedTimer elapsed;
        elapsed.start();
        RecordingMessageBox shown;
        // Much shorter limits than the fixture's, since every base is tried with six calls.
        TSetInternetForm boxed(shown, u"www.vendor.example"_s, 500ms, 1000ms);
        EXPECT_EQ(boxed.GetInternetIP(u"id"_s, u"pw"_s, base), QString());
        EXPECT_EQ(boxed.GetLocalInternetIP(base), QString());
        EXPECT_FALSE(boxed.SetInternetIP(u"id"_s, u"pw"_s, base, u":x"_s));
        // Three calls, three equal messages: one for each failure and no repeats.
        EXPECT_EQ(shown.texts(), QStringList(3, NetworkMessage));

        QString message;
        EXPECT_EQ(boxed.GetInternetIPNoMsgbox(u"id"_s, u"pw"_s, base, message), QString());
        EXPECT_EQ(message, NetworkMessage);
        // Cleared so that the next comparison cannot pass on the text left by the previous call.
        message.clear();
        EXPECT_EQ(boxed.GetLocalInternetIPNoMsgbox(base, message), QString());
        EXPECT_EQ(message, NetworkMessage);
        message.clear();
        EXPECT_FALSE(boxed.SetInternetIPNoMsgbox(u"id"_s, u"pw"_s, base, u":x"_s, message));
        EXPECT_EQ(message, NetworkMessage);
        // Still the three from the first half: the calls with an output string added none.
        EXPECT_EQ(shown.texts().size(), 3);
        // Shared by all six calls, which leaves each 2500 ms on average.
        EXPECT_LT(elapsed.elapsed(), 15000);
        EXPECT_TRUE(workDirIsEmpty());
    }
}

// A blank address is treated as a bad argument, not a network failure: the text differs, and
// AbortException follows the message. An address of spaces only counts as blank, just like a null
// string.
TEST_F(SetInternetForm, StopsSilentlyOnAnEmptyAddress)
{
    EXPECT_THROW(form.GetHttpFile(u"123.XML"_s, u"  "_s), AbortException);
    EXPECT_EQ(messages.texts(), QStringList{u"参数出错,请检查!"_s});
    QString message;
    EXPECT_THROW(form.GetHttpFileNoMsgbox(u"123.XML"_s, QString(), message), AbortException);
    EXPECT_EQ(message, u"参数出错,请检查!"_s);
    // The second call put its text in message only, so the count stays at one.
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(workDirIsEmpty());
}

} // namespace
