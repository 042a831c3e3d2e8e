#include "http/HttpServer.h"
#include "stores/AccountStore.h"
#include "stores/PublishedAddressStore.h"
#include "stores/ServiceDatabase.h"

#include "standin/HttpTestClient.h"
#include "standin/StandinFixture.h"

#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The address service of the in-process web side, asked over TCP on
// 127.0.0.1 as the client asks it, for the account shop01.
class StandinAddressService : public ::testing::Test
{
protected:
    StandinAddressService()
    {
        data.addAccount(u"shop01"_s, Password);
        start();
    }

    void start(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
    {
        server.reset();
        server = std::make_unique<HttpServer>(data.context.config, data.clock);
        server->start(address, 0);
    }

    // With the fields the client sends.
    HttpTestClient::Reply ask(const QByteArray &target, const QByteArray &method = "GET") const
    {
        return HttpTestClient::exchange(server->port(),
                                        method + ' ' + target
                                            + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                              "Accept: text/html, */*\r\n"
                                              "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n");
    }

    // The text the client takes from a reply: /html/body's, trimmed.
    static QString answerOf(const HttpTestClient::Reply &reply)
    {
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.fields.value("content-type"), "text/html; charset=utf-8"_ba);
        QXmlStreamReader xml(reply.body);
        if (!xml.readNextStartElement() || xml.name() != u"html"_s || !xml.readNextStartElement()
            || xml.name() != u"body"_s) {
            ADD_FAILURE() << "no /html/body in " << reply.body.toStdString();
            return {};
        }
        const QString text = xml.readElementText();
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " in " << reply.body.toStdString();
        return text.trimmed();
    }

    static QByteArray credentials(const QString &clientId, const QString &password)
    {
        return "ClientID=" + QUrl::toPercentEncoding(clientId) + "&Password=" + QUrl::toPercentEncoding(password);
    }

    QString publish(const QString &file) const
    {
        return answerOf(
            ask("/update.asp?" + credentials(u"shop01"_s, Password) + "&File=" + QUrl::toPercentEncoding(file)));
    }

    QString lookUp() const { return answerOf(ask("/get.asp?" + credentials(u"shop01"_s, Password))); }

    // Every character the query needs escaped, and two that GBK has.
    static inline const QString Password = u"密码 +&=%1"_s;

    StandinFixture data;
    std::unique_ptr<HttpServer> server;
};

TEST_F(StandinAddressService, PublishesTheCallersAddressWithTheText)
{
    // Each one replaces the one before, as the look-ups show.
    for (const QString &file : {
             u":/srv/shop/data.fdb"_s,
             u":D:\\翎舟\\data.fdb"_s,
             u":C:\\Shop 1\\a+b&c=d%e #?;'\".fdb"_s,
         }) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(publish(file), u"1"_s);
        EXPECT_EQ(lookUp(), u"127.0.0.1"_s + file);
    }
    ServiceDatabase database(data.context.config.databasePath());
    const std::optional<PublishedAddress> stored = PublishedAddressStore(database).find(u"SHOP01"_s);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->publishedAt, StandinFixture::Now);
}

TEST_F(StandinAddressService, EscapesTheTextForXml)
{
    ASSERT_EQ(publish(u":C:\\<&>.fdb"_s), u"1"_s);
    const HttpTestClient::Reply reply = ask("/get.asp?" + credentials(u"shop01"_s, Password));
    EXPECT_EQ(reply.body, "<html><body>127.0.0.1:C:\\&lt;&amp;&gt;.fdb</body></html>"_ba);
    EXPECT_EQ(answerOf(reply), u"127.0.0.1:C:\\<&>.fdb"_s);
}

// A wrong name or password publishes nothing and learns nothing, with the
// same 200 as a right one.
TEST_F(StandinAddressService, RefusesWrongCredentials)
{
    ASSERT_EQ(publish(u":/srv/first.fdb"_s), u"1"_s);
    for (const QByteArray &query : {
             credentials(u"shop01"_s, u"wrong"_s),
             credentials(u"shop02"_s, Password),
             "ClientID=shop01"_ba,
             QByteArray("Password=" + QUrl::toPercentEncoding(Password)),
             QByteArray(),
         }) {
        SCOPED_TRACE(query.toStdString());
        const QByteArray file = QByteArray(query.isEmpty() ? "" : "&") + "File=%3A%2Fsrv%2Fother.fdb";
        EXPECT_EQ(answerOf(ask("/update.asp?" + query + file)), u"0"_s);
        EXPECT_EQ(answerOf(ask("/get.asp?" + query)), QString());
    }
    EXPECT_EQ(answerOf(ask("/update.asp")), u"0"_s);
    EXPECT_EQ(answerOf(ask("/get.asp")), QString());
    EXPECT_EQ(lookUp(), u"127.0.0.1:/srv/first.fdb"_s);
}

// On a dual-stack socket an IPv4 caller arrives as ::ffff:127.0.0.1.
TEST_F(StandinAddressService, AnswersTheCallersAddress)
{
    for (const QHostAddress &bound : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::Any)}) {
        SCOPED_TRACE(bound.toString().toStdString());
        start(bound);
        EXPECT_EQ(answerOf(ask("/GetIP.asp")), u"127.0.0.1"_s);
        EXPECT_EQ(publish(u":/srv/a.fdb"_s), u"1"_s);
        EXPECT_EQ(lookUp(), u"127.0.0.1:/srv/a.fdb"_s);
    }
}

TEST_F(StandinAddressService, KeepsTheEntryAcrossARestart)
{
    ASSERT_EQ(publish(u":D:\\翎舟\\data.fdb"_s), u"1"_s);
    server->stop();
    start();
    EXPECT_EQ(lookUp(), u"127.0.0.1:D:\\翎舟\\data.fdb"_s);
}

// As on the vendor's Windows server; each row reads what the one before
// published.
TEST_F(StandinAddressService, IgnoresTheCaseOfPathsAndNames)
{
    const QByteArray password = QUrl::toPercentEncoding(Password);
    const struct
    {
        QByteArray target;
        QString answer;
    } cases[] = {
        {"/UPDATE.ASP?clientid=shop01&PASSWORD=" + password + "&fILE=:/srv/b.fdb", u"1"_s},
        {"/Get.Asp?CLIENTID=shop01&password=" + password, u"127.0.0.1:/srv/b.fdb"_s},
        {"/getip.ASP", u"127.0.0.1"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(answerOf(ask(c.target)), c.answer) << c.target.toStdString();
}

// Request.QueryString's reading: '+' is a space, %XX in either case a
// UTF-8 byte, a pair splits at its first '=', the first of a repeated
// name counts.
TEST_F(StandinAddressService, DecodesTheQueryAsTheVendorsPagesDo)
{
    const struct
    {
        QByteArray file;
        QString stored;
    } cases[] = {
        {":/srv/a+b.fdb", u":/srv/a b.fdb"_s},         {":/srv/a%2Bb.fdb", u":/srv/a+b.fdb"_s},
        {"%3a%2fsrv%2Fa%20b.fdb", u":/srv/a b.fdb"_s}, {"%3A%E7%BF%8E%E8%88%9F", u":翎舟"_s},
        {":/srv/a=b.fdb", u":/srv/a=b.fdb"_s},         {":/srv/first.fdb&file=:/srv/second.fdb", u":/srv/first.fdb"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(answerOf(ask("/update.asp?" + credentials(u"shop01"_s, Password) + "&File=" + c.file)), u"1"_s);
        EXPECT_EQ(lookUp(), u"127.0.0.1"_s + c.stored);
    }
}

// A text the service cannot know for sure, or could not put in a page,
// is never stored.
TEST_F(StandinAddressService, RefusesTextsItCannotDecodeOrCarry)
{
    ASSERT_EQ(publish(u":/srv/first.fdb"_s), u"1"_s);
    for (const QByteArray file : {"%zz", "%4", "%", "%FF%FE", "%C3%28"}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray query = credentials(u"shop01"_s, Password) + "&File=" + file;
        EXPECT_EQ(ask("/update.asp?" + query).status, 400);
        EXPECT_EQ(ask("/get.asp?" + query).status, 400);
    }
    EXPECT_EQ(publish(u":/srv/a\x01.fdb"_s), u"0"_s);
    EXPECT_EQ(publish(u":/srv/a\uFFFF.fdb"_s), u"0"_s);
    EXPECT_EQ(lookUp(), u"127.0.0.1:/srv/first.fdb"_s);
}

TEST_F(StandinAddressService, HeadPublishesNothing)
{
    ASSERT_EQ(publish(u":/srv/first.fdb"_s), u"1"_s);
    const HttpTestClient::Reply reply
        = ask("/update.asp?" + credentials(u"shop01"_s, Password) + "&File=%3A%2Fsrv%2Fother.fdb", "HEAD");
    EXPECT_EQ(reply.status, 200);
    // <html><body>1</body></html>
    EXPECT_EQ(reply.fields.value("content-length"), "27"_ba);
    EXPECT_EQ(reply.body, QByteArray());
    EXPECT_EQ(lookUp(), u"127.0.0.1:/srv/first.fdb"_s);
}

// Replacing the account (a new password, another limit) keeps its entry;
// removing it does not, so a new account of that name starts without one.
TEST_F(StandinAddressService, RemovingTheAccountRemovesItsEntry)
{
    ASSERT_EQ(publish(u":/srv/first.fdb"_s), u"1"_s);
    data.addAccount(u"shop01"_s, Password, 80 * 10'000);
    EXPECT_EQ(lookUp(), u"127.0.0.1:/srv/first.fdb"_s);
    {
        ServiceDatabase database(data.context.config.databasePath());
        ASSERT_TRUE(AccountStore(database).remove(u"SHOP01"_s));
    }
    data.addAccount(u"shop01"_s, Password);
    EXPECT_EQ(lookUp(), QString());
}

} // namespace
