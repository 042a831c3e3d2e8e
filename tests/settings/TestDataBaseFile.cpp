/*
 * Exercises the resolver that turns a section of System.ini into the location of the database. The
 * section's Type selects the route: an HTTP address service, the T_CLIENT table of the transfer
 * database, or simply the configured File. The fixture writes both ini files, local web servers or
 * closed ports play the address service, and a recording message box answers prompts and keeps
 * what was shown. The lookups come in two forms, one that shows its messages and one that hands
 * them back, and the tests compare the two. System.ini must be in place before a resolver is
 * asked, since the route comes from there.
 */
#include "common/Exception.h"

#include "settings/TDataBaseFile.h"
#include "settings/TQivAppInfo.h"

#include "support/HostDirectory.h"
#include "support/RecordingMessageBox.h"
#include "support/StandinService.h"
#include "support/TestWebServer.h"
#include "support/TransferDataBase.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString NetworkMessage
    = u"网络出错,下载失败。请检查您的电脑是否能正常上网(请打开网址www.vendor.example检查能否正常上网)"_s;
const QString ServerPrompt = u"请输入服务端IP地址"_s;
const QString LocalPrompt = u"请输入本地IP地址"_s;
const QString NoSuchClient = u"更新IP地址信息失败,可能该客户不存在，请检查！"_s;
// The File entry that writeHost() puts into a section, and the location expected when no remote
// address comes into play.
const QString File = u"Data\\SHOP.FDB"_s;

TestWebServer::Response page(const QByteArray &body)
{
    return TestWebServer::ok("<html><body>" + body + "</body></html>");
}

// A host directory whose System.ini has a [DataBase] section of the given
// Type, the client settings for the vendor's services, and the transfer
// database as an SQLite file. Replies of the address service land in the
// current directory, so the tests run there.
class DataBaseFile : public ::testing::Test
{
protected:
    // Holds the values in plain text; writeHost() enciphers those stored as cipher text. The tests
    // fill the members by position, so their order matters: Type, Path, Path1, File1, then the
    // credentials, whose defaults match the sample account and rows.
    struct Section
    {
        QString type;
        QString path;
        QString path1;
        QString file1;
        QString id = u"shop01"_s;
        QString password = u"pw1"_s;
        QString name = u"DataBase"_s;
    };

    void SetUp() override
    {
        QDir::setCurrent(dir.path());
        dir.writeAnsi(u"zlkw.ini"_s,
                      u"[Vendor]\nWebSite=www.vendor.example:80\nAddressTimeout=1000\n"_s
                          + TransferDataBase::clientSettings());
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

    void writeHost(const Section &section, const QString &transferSection) const
    {
        // The explicit return type yields a finished string even where + gives a QStringBuilder,
        // which may refer to temporaries that are gone after the return.
        const auto line
            = [](const QString &key, const QString &value) -> QString { return key + u'=' + value + u'\n'; };
        QString text = u'[' + section.name + u"]\n"_s;
        // A null Type leaves the line out altogether, which an empty one would not; some cases
        // depend on a section without Type.
        if (!section.type.isNull())
            text += line(u"Type"_s, section.type);
        text += line(u"File"_s, File) + line(u"File1"_s, section.file1)
            + line(u"ID"_s, TransferDataBase::enciphered(section.id))
            + line(u"PWD"_s, TransferDataBase::enciphered(section.password))
            + line(u"Path"_s, TransferDataBase::enciphered(section.path))
            + line(u"Path1"_s, TransferDataBase::enciphered(section.path1));
        dir.writeAnsi(u"System.ini"_s, text + transferSection);
    }
    void writeHost(const Section &section) const { writeHost(section, transfer.transferSection()); }

    // Each call makes a new resolver, yet they share dialogs, so prompts and messages add up over
    // a test. Tests that count per case use a box of their own.
    TDataBaseFile resolver() { return TDataBaseFile(dir.programFile(), dialogs); }
    QString hostFile() const { return dir.filePath(u"System.ini"_s); }
    QString resolve(bool publish, const QString &sign = u"DataBase"_s)
    {
        return resolver().GetDataBaseFileName(hostFile(), sign, publish);
    }
    QString resolveQuietly(bool publish, QString &message)
    {
        return resolver().GetDataBaseFileNameNoMsgbox(hostFile(), u"DataBase"_s, publish, message);
    }
    // The list is compared whole and in name order, so an address reply left behind in the current
    // directory makes it fail.
    bool onlyHostFilesLeft() const
    {
        return QDir(dir.path()).entryList(QDir::Files)
            == QStringList({u"System.ini"_s, u"transfer.db"_s, u"zlkw.ini"_s});
    }

    // Must precede transfer, whose initialiser uses it; members are built in the order of
    // declaration.
    HostDirectory dir;
    RecordingMessageBox dialogs;
    TransferDataBase transfer{dir};

private:
    // Taken while the fixture is constructed, before SetUp() changes the directory.
    QString m_previous = QDir::currentPath();
};

// The location is File, and nobody is asked anything.
TEST_F(DataBaseFile, GivesFileWhereNothingIsLookedUp)
{
    // This site would answer a lookup with a valid address, so a mistaken request is not lost in a
    // failure but shows in the request list.
    const TestWebServer site([](const QByteArray &) { return page("203.0.113.5"); });
    // Publishing is tied to the section name, spelled exactly "DataBase": with "HQ" or "DATABASE"
    // nothing is published even for Type 2 or 3.
    const struct
    {
        const char *what;
        QString type;
        bool publish;
        QString sign;
    } cases[] = {
        {"no Type", QString(), true, u"DataBase"_s},
        {"Type 0", u"0"_s, true, u"DataBase"_s},
        {"Type 7", u"7"_s, true, u"DataBase"_s},
        {"Type 2 without publishing", u"2"_s, false, u"DataBase"_s},
        {"Type 3 without publishing", u"3"_s, false, u"DataBase"_s},
        {"Type 2 for the head office", u"2"_s, true, u"HQ"_s},
        {"Type 3 for the head office", u"3"_s, true, u"HQ"_s},
        {"Type 2, section name in other case", u"2"_s, true, u"DATABASE"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Section section{c.type, site.url(QString()), site.url(QString()), u"/srv/shop.fdb"_s};
        section.name = c.sign;
        writeHost(section);
        EXPECT_EQ(resolve(c.publish, c.sign), File);
        // The old text shows that the member clears the message even when it has nothing to
        // report.
        QString message = u"stale"_s;
        EXPECT_EQ(resolver().GetDataBaseFileNameNoMsgbox(hostFile(), c.sign, c.publish, message), File);
        EXPECT_EQ(message, QString());
    }
    EXPECT_EQ(site.requests(), QByteArrayList());
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(dialogs.inputs().empty());
    EXPECT_EQ(transfer.rows().size(), 0u);
}

// Without a Type nothing is deciphered; with any other, everything is.
TEST_F(DataBaseFile, DecipheringFailuresReachTheCaller)
{
    dir.writeAnsi(u"System.ini"_s, u"[DataBase]\nFile=Data\\SHOP.FDB\nID=not a cipher text\n"_s);
    EXPECT_EQ(resolve(true), File);
    // Type 7 has no route of its own and yields File when the cipher texts are sound, yet the
    // broken ID still makes it throw.
    for (const QString &type : {u"1"_s, u"7"_s}) {
        dir.writeAnsi(u"System.ini"_s,
                      u"[DataBase]\nType="_s + type + u"\nFile=Data\\SHOP.FDB\nID=not a cipher text\n"_s);
        EXPECT_THROW(resolve(false), Exception) << type.toStdString();
    }
}

// Type 2 publishes through the real address service; Type 1 finds it there.
TEST_F(DataBaseFile, PublishesAndFindsThroughTheAddressService)
{
    StandinService service;
    service.addAccount(u"shop01"_s, u"pw1"_s, u"50"_s, u"门店"_s);
    service.start(true);
    // The fixture's one second suits the unreachable site; a real service
    // answering under a sanitizer and a busy machine may take longer.
    dir.writeAnsi(u"zlkw.ini"_s,
                  u"[Vendor]\nWebSite=www.vendor.example:80\nAddressTimeout=10000\n"_s
                      + TransferDataBase::clientSettings());

    // Publishing stores the caller's address with ":" and File1; the location returned is still
    // the local File.
    writeHost({u"2"_s, service.httpBase(), QString(), u"/srv/翎舟/shop.fdb"_s});
    EXPECT_EQ(resolve(true), File);
    writeHost({u"1"_s, service.httpBase(), QString(), QString()});
    EXPECT_EQ(resolve(false), u"127.0.0.1:/srv/翎舟/shop.fdb"_s);

    QString message = u"stale"_s;
    writeHost({u"2"_s, service.httpBase(), QString(), u"/srv/other.fdb"_s});
    EXPECT_EQ(resolveQuietly(true, message), File);
    EXPECT_EQ(message, QString());
    writeHost({u"1"_s, service.httpBase(), QString(), u"|suffix"_s});
    EXPECT_EQ(resolveQuietly(false, message), u"127.0.0.1:/srv/other.fdb|suffix"_s);

    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(dialogs.inputs().empty());
    EXPECT_TRUE(onlyHostFilesLeft());
}

// Nothing published, or no service at all: the message-box member asks
// for the server's address (after one network message when the service
// cannot be reached); the quiet member asks nobody.
TEST_F(DataBaseFile, AsksForTheServerWhenTheLookupGivesNothing)
{
    const TestWebServer nothing([](const QByteArray &) { return page("  "); });
    // The unclosed br makes the body ill-formed as XML, so the address in it must not be used.
    const TestWebServer notXml(
        [](const QByteArray &) { return TestWebServer::ok("<html><body>10.0.0.9<br></body></html>"); });
    const struct
    {
        const char *what;
        QString base;
        QStringList messages;
    } cases[] = {
        {"nothing published", nothing.url(QString()), {}},
        {"a reply that is not XML", notXml.url(QString()), {}},
        {"service unreachable", TestWebServer::closedBase(), {NetworkMessage}},
    };
    for (const auto &c : cases) {
        // A null input stands for a cancelled prompt: the address is then empty and the location
        // is File1 alone, ":/d.fdb".
        for (const QString &typed : {u"10.1.1.1"_s, QString()}) {
            SCOPED_TRACE(std::string(c.what) + (typed.isEmpty() ? ", cancelled" : ", answered"));
            RecordingMessageBox shown;
            shown.setNextInput(typed);
            writeHost({u"1"_s, c.base, QString(), u":/d.fdb"_s});
            EXPECT_EQ(TDataBaseFile(dir.programFile(), shown).GetDataBaseFileName(hostFile(), u"DataBase"_s, false),
                      typed + u":/d.fdb"_s);
            EXPECT_EQ(shown.texts(), c.messages);
            ASSERT_EQ(shown.inputs().size(), 1u);
            EXPECT_EQ(shown.inputs()[0].caption, u"翎舟软件"_s);
            EXPECT_EQ(shown.inputs()[0].prompt, ServerPrompt);
            EXPECT_EQ(shown.inputs()[0].defaultText, QString());

            // Without a prompt the address stays empty, so the result equals that of a cancelled
            // one whatever typed holds.
            RecordingMessageBox quiet;
            QString message = u"stale"_s;
            EXPECT_EQ(TDataBaseFile(dir.programFile(), quiet)
                          .GetDataBaseFileNameNoMsgbox(hostFile(), u"DataBase"_s, false, message),
                      u":/d.fdb"_s);
            EXPECT_EQ(message, c.messages.value(0));
            EXPECT_TRUE(quiet.shown().empty());
            EXPECT_TRUE(quiet.inputs().empty());
            EXPECT_TRUE(onlyHostFilesLeft());
        }
    }
}

TEST_F(DataBaseFile, ReportsAFailedPublication)
{
    writeHost({u"2"_s, TestWebServer::closedBase(), QString(), u"/srv/shop.fdb"_s});
    // A failed publication does not change the location; the failure travels by message alone.
    EXPECT_EQ(resolve(true), File);
    EXPECT_EQ(dialogs.texts(), QStringList{NetworkMessage});
    QString message;
    EXPECT_EQ(resolveQuietly(true, message), File);
    EXPECT_EQ(message, NetworkMessage);
    // Still the one message from the first call: the quiet member added none.
    EXPECT_EQ(dialogs.texts().size(), 1);
}

// Type 3 learns its public address from the first base URL that answers,
// else from the user, and stores it with ":" and File1 in T_CLIENT.
TEST_F(DataBaseFile, PublishesToTheTransferDataBase)
{
    transfer.insert({u"shop01"_s, u"pw1"_s, u"old"_s, u"2001-01-01 00:00:00.000"_s});
    // The blanks around the address must be trimmed before it is stored.
    const TestWebServer site([](const QByteArray &) { return page(" 203.0.113.5 "); });
    const QString down = TestWebServer::closedBase();
    // Path is tried first, then Path1, with one network message for each base that fails; an empty
    // base counts as failed too. With Path closed and Path1 answering, that makes one message and
    // no prompt; with neither answering, two messages and the typed 10.2.2.2.
    const struct
    {
        const char *what;
        QString path;
        QString path1;
        QString published;
        QStringList messages;
        bool prompted;
    } cases[] = {
        {"first base answers", site.url(QString()), down, u"203.0.113.5:/srv/shop.fdb"_s, {}, false},
        {"second base answers", down, site.url(QString()), u"203.0.113.5:/srv/shop.fdb"_s, {NetworkMessage}, false},
        {"no base answers", down, down, u"10.2.2.2:/srv/shop.fdb"_s, {NetworkMessage, NetworkMessage}, true},
        {"no base at all", QString(), QString(), u"10.2.2.2:/srv/shop.fdb"_s, {NetworkMessage, NetworkMessage}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingMessageBox shown;
        shown.setNextInput(u"10.2.2.2"_s);
        writeHost({u"3"_s, c.path, c.path1, u"/srv/shop.fdb"_s});
        EXPECT_EQ(TDataBaseFile(dir.programFile(), shown).GetDataBaseFileName(hostFile(), u"DataBase"_s, true), File);
        EXPECT_EQ(shown.texts(), c.messages);
        EXPECT_EQ(shown.inputs().size(), c.prompted ? 1u : 0u);
        if (c.prompted) {
            EXPECT_EQ(shown.inputs()[0].prompt, LocalPrompt);
        }
        EXPECT_EQ(transfer.rows()[0].ip, c.published);
        EXPECT_NE(transfer.rows()[0].lastDateTime, u"2001-01-01 00:00:00.000"_s);
        EXPECT_TRUE(onlyHostFilesLeft());
    }
}

// Both members prompt for the local address; the quiet one ends with the
// outcome of the update in oMessage, the other drops it.
TEST_F(DataBaseFile, PublishingToTheTransferDataBaseReportsItsOutcomeQuietly)
{
    transfer.insert({u"shop01"_s, u"pw1"_s, u"old"_s, u"2001-01-01 00:00:00.000"_s});
    writeHost({u"3"_s, TestWebServer::closedBase(), TestWebServer::closedBase(), u"/srv/shop.fdb"_s});
    QString message = u"stale"_s;
    dialogs.setNextInput(u"10.3.3.3"_s);
    EXPECT_EQ(resolveQuietly(true, message), File);
    // Both bases failed, but the update that follows succeeds, and its empty outcome replaces the
    // network message.
    EXPECT_EQ(message, QString());
    EXPECT_EQ(transfer.rows()[0].ip, u"10.3.3.3:/srv/shop.fdb"_s);
    EXPECT_EQ(dialogs.inputs().size(), 1u);

    Section unknown{u"3"_s, TestWebServer::closedBase(), TestWebServer::closedBase(), u"/srv/shop.fdb"_s};
    // No row has this ID, so the update finds nothing to change and the row of shop01 must stay as
    // it is.
    unknown.id = u"someone else"_s;
    writeHost(unknown);
    EXPECT_EQ(resolveQuietly(true, message), File);
    EXPECT_EQ(message, NoSuchClient);
    EXPECT_EQ(resolve(true), File);
    // Both network messages stem from the single resolve(true) above, one for each closed base;
    // the quiet calls showed none.
    EXPECT_EQ(dialogs.texts(), QStringList(2, NetworkMessage)) << "the update's failure is not shown";
    EXPECT_EQ(transfer.rows()[0].ip, u"10.3.3.3:/srv/shop.fdb"_s);
}

// Type 4 reads the address from T_CLIENT; without one both members ask.
TEST_F(DataBaseFile, LooksUpTheTransferDataBase)
{
    transfer.insert({u"shop01"_s, u"pw1"_s, u"203.0.113.5:/srv/shop.fdb"_s, u"2001-01-01 00:00:00.000"_s});
    const HostDirectory other;
    // Without the table the query itself fails, which has to lead to the prompt just as a missing
    // row does.
    const TransferDataBase withoutTable(other, u"empty.db"_s, false);
    const struct
    {
        const char *what;
        QString password;
        QString file1;
        QString transferSection;
        QString typed;
        QString location;
    } cases[] = {
        {"a matching row", u"pw1"_s, u"|x"_s, transfer.transferSection(), QString(), u"203.0.113.5:/srv/shop.fdb|x"_s},
        {"no row, answered", u"pw2"_s, u":/d.fdb"_s, transfer.transferSection(), u"10.4.4.4"_s, u"10.4.4.4:/d.fdb"_s},
        {"no row, cancelled", u"pw2"_s, u":/d.fdb"_s, transfer.transferSection(), QString(), u":/d.fdb"_s},
        {"no row, cancelled, no File1", u"pw2"_s, QString(), transfer.transferSection(), QString(), File},
        {"an SQL error", u"pw1"_s, u":/d.fdb"_s, withoutTable.transferSection(), u"10.5.5.5"_s, u"10.5.5.5:/d.fdb"_s},
    };
    for (const auto &c : cases) {
        for (const bool quiet : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (quiet ? ", quiet member" : ""));
            // The base is closed, so a wrongly attempted address lookup would bring up a network
            // message in the member that shows them.
            Section section{u"4"_s, TestWebServer::closedBase(), QString(), c.file1};
            section.password = c.password;
            writeHost(section, c.transferSection);
            RecordingMessageBox shown;
            shown.setNextInput(c.typed);
            const TDataBaseFile resolver(dir.programFile(), shown);
            QString message = u"stale"_s;
            EXPECT_EQ(quiet ? resolver.GetDataBaseFileNameNoMsgbox(hostFile(), u"DataBase"_s, false, message)
                            : resolver.GetDataBaseFileName(hostFile(), u"DataBase"_s, false),
                      c.location);
            // Derived from the expected location: the stored address begins with 203., the typed
            // ones with 10.
            const bool lookedUp = c.location.startsWith(u"203."_s);
            EXPECT_EQ(shown.inputs().size(), lookedUp ? 0u : 1u);
            if (!lookedUp) {
                EXPECT_EQ(shown.inputs()[0].prompt, ServerPrompt);
            }
            EXPECT_TRUE(shown.shown().empty());
        }
    }
}

TEST_F(DataBaseFile, TellsWhetherTheServerCanBeReached)
{
    const TestWebServer site([](const QByteArray &) { return page("203.0.113.5"); });
    const QString down = TestWebServer::closedBase();
    const QString withServer = transfer.transferSection();
    // The section is present but names no server, so its mere existence must not count.
    const QString withoutServer = u"[Transfer]\nDBS="_s + TransferDataBase::enciphered(u"x"_s) + u"\n"_s;
    // Types 0, 2 and 3 count as reachable without a lookup, which is why a closed base brings no
    // message. Type 1 depends on the address service, and a section without Type needs both an own
    // address and a transfer server.
    const struct
    {
        const char *what;
        QString type;
        QString path;
        QString transferSection;
        bool reachable;
        QStringList messages;
    } cases[] = {
        {"no Type, an own address", QString(), site.url(QString()), withServer, true, {}},
        {"no Type, no transfer server", QString(), site.url(QString()), withoutServer, false, {}},
        {"Type 0", u"0"_s, down, withoutServer, true, {}},
        {"Type 2", u"2"_s, down, withoutServer, true, {}},
        {"Type 3", u"3"_s, down, withoutServer, true, {}},
        {"Type 1, service down", u"1"_s, down, withServer, false, {NetworkMessage}},
        {"Type 4, no address service", u"4"_s, QString(), withServer, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeHost({c.type, c.path, QString(), QString()}, c.transferSection);
        RecordingMessageBox shown;
        EXPECT_EQ(TDataBaseFile(dir.programFile(), shown).GetCanConnectServer(hostFile(), u"DataBase"_s), c.reachable);
        EXPECT_EQ(shown.texts(), c.messages);
        QString message = u"stale"_s;
        EXPECT_EQ(
            TDataBaseFile(dir.programFile(), shown).GetCanConnectServerNoMsgbox(hostFile(), u"DataBase"_s, message),
            c.reachable);
        EXPECT_EQ(message, c.messages.value(0));
        // The same box serves both members, so an unchanged list shows that the quiet one added
        // nothing.
        EXPECT_EQ(shown.texts(), c.messages);
    }
}

TEST_F(DataBaseFile, AsksTheAddressServiceForTheOwnAddress)
{
    const TestWebServer site([](const QByteArray &) { return page("203.0.113.5"); });
    writeHost({u"1"_s, site.url(QString()), QString(), QString()});
    EXPECT_EQ(resolver().GetLocalInternetIP(hostFile(), u"DataBase"_s), u"203.0.113.5"_s);
    ASSERT_EQ(site.requests().size(), 1);
    EXPECT_TRUE(site.requests()[0].startsWith("GET /GetIP.asp HTTP/1.1\r\n"));

    // Path1 is no substitute here, although publishing with Type 3 does fall back on it.
    writeHost({u"1"_s, QString(), site.url(QString()), QString()});
    EXPECT_EQ(resolver().GetLocalInternetIP(hostFile(), u"DataBase"_s), QString());
    EXPECT_EQ(site.requests().size(), 1) << "no Path, no request";

    writeHost({u"1"_s, TestWebServer::closedBase(), QString(), QString()});
    EXPECT_EQ(resolver().GetLocalInternetIP(hostFile(), u"DataBase"_s), QString());
    QString message;
    EXPECT_EQ(resolver().GetLocalInternetIPNoMsgbox(hostFile(), u"DataBase"_s, message), QString());
    EXPECT_EQ(message, NetworkMessage);
    // One message for two failing lookups: the second handed its text back instead.
    EXPECT_EQ(dialogs.texts(), QStringList{NetworkMessage});
}

// The host settings answer both questions for their own System.ini.
TEST_F(DataBaseFile, AnswersThroughTheHostSettings)
{
    const TestWebServer site([](const QByteArray &) { return page("203.0.113.5"); });
    writeHost({u"1"_s, site.url(QString()), QString(), QString()});
    // Built once and kept while System.ini is rewritten below, so its answers must follow the file
    // as it stands at each call.
    const TQivAppInfo host(dir.programFile());
    EXPECT_EQ(host.GetLocalInternetIP(u"DataBase"_s, dialogs), u"203.0.113.5"_s);
    QString message = u"stale"_s;
    EXPECT_EQ(host.GetLocalInternetIPNoMsgbox(u"DataBase"_s, dialogs, message), u"203.0.113.5"_s);
    EXPECT_EQ(message, QString());
    EXPECT_TRUE(host.GetCanConnectServer(u"DataBase"_s, dialogs));

    writeHost({u"0"_s, QString(), QString(), QString()}, QString());
    EXPECT_TRUE(host.GetCanConnectServerNoMsgbox(u"DataBase"_s, dialogs, message));
    // With neither a Path nor a transfer section the answer is a plain false; an unset Path brings
    // up no network message here.
    writeHost({u"4"_s, QString(), QString(), QString()}, QString());
    EXPECT_FALSE(host.GetCanConnectServer(u"DataBase"_s, dialogs)) << "no transfer server";
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

} // namespace
