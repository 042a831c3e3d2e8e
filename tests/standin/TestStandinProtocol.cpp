/*
 * Drives an in-process BackupServer through a scripted TCP client and compares its replies, often
 * byte for byte, with what the protocol prescribes. The fixture seeds accounts and starts the
 * server; a test then opens a connection, prepares a method to get a handle, and executes that
 * handle with a row of encoded values. Such a row has a place for parameters of both directions,
 * so outputs go up as nulls and inputs come back as nulls. Handles, blob numbers and the signed-in
 * account carry over from one request to the next, so the order of requests within a test matters.
 */
#include "service/datapacket/DataPacketReader.h"
#include "service/datasnap/DbxInput.h"
#include "service/datasnap/DbxJsonReader.h"
#include "service/datasnap/DbxJsonWriter.h"
#include "service/datasnap/DbxRow.h"
#include "service/datasnap/DbxVariant.h"
#include "service/datasnap/DbxWire.h"

#include "connection/BackupServer.h"
#include "stores/ServiceDatabase.h"
#include "stores/UploadLog.h"

#include "standin/ScriptedClient.h"
#include "standin/StandinFixture.h"
#include "standin/UploadDelta.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Accepted = "{\"result\":[0,\"DataSnap\",2]}";

// Exchanges with the in-process service over TCP on 127.0.0.1. The
// expected bytes follow datasnap.md (§3.3, §5, §6, §7.2, §8, §9.1).
class StandinProtocol : public ::testing::Test
{
protected:
    StandinProtocol()
        : server(data.context.config, data.clock)
    {
        // The accounts differ in their expiry, measured against the fixture's clock of 2026-12-11:
        // shop01 is given no date, shop02 has 20 days left and shop03 ran out the day before.
        // ChecksUsersAsTheVendorsServiceDoes expects 9999, 20 and -3 for them, so changing a date
        // here changes that table.
        data.addAccount(u"shop01"_s, u"secret"_s);
        data.addAccount(u"shop02"_s, u"secret"_s, 50 * 10'000, QDate(2026, 12, 31));
        data.addAccount(u"shop03"_s, u"secret"_s, 50 * 10'000, QDate(2026, 12, 10));
        // Port 0 lets the system pick a free port, so tests must ask server.port() for the real
        // one.
        server.start(QHostAddress::LocalHost, 0);
    }

    // Returns the reply row undecoded, so that callers can test single bytes or walk it with
    // DbxRowReader. The call also has a lasting effect: success signs the user in, and a wrong
    // password ends an earlier sign-in, as KeepsTheLogToTheSignedInAccount relies on.
    QByteArray checkUser(ScriptedClient &client, std::int64_t handle, const QString &user, const QString &password)
    {
        DbxRowWriter row;
        row.addString(user);
        // cipherText() takes the user as well as the password, so it must be given the name sent
        // in this same row.
        row.addString(data.cipherText(user, password));
        row.addString(u"HD-01"_s);
        // Places for the three outputs and the return value, which bring the row to CheckUser's
        // seven parameters.
        for (int out = 0; out < 4; ++out)
            row.addNull();
        return ScriptedClient::resultRow(client.execute(handle, row.bytes()));
    }

    // A fatal assertion leaves just this helper, so the calling test goes on even when the sign-in
    // failed.
    void signIn(ScriptedClient &client)
    {
        client.open();
        const std::int64_t handle = client.prepare(u"TClientRule.CheckUser"_s);
        // The return value is the last in the row, and true is the single byte 60.
        ASSERT_EQ(checkUser(client, handle, u"shop01"_s, u"secret"_s).back(), '\x60');
    }

    // Fits a method with one user name and a return value, such as GetVByUserName; the null holds
    // the place of the result.
    static QByteArray userRow(const QString &user)
    {
        DbxRowWriter row;
        row.addString(user);
        row.addNull();
        return row.bytes();
    }

    // Must stay declared before server: members are built in this order and destroyed in reverse,
    // and the server is constructed from this fixture's configuration and clock.
    StandinFixture data;
    BackupServer server;
};

TEST_F(StandinProtocol, AnswersTheHandshakeAndConnect)
{
    ScriptedClient client(server.port());
    // open() expects the handshake's answer 06 00 00 00 00 itself.
    EXPECT_EQ(client.open(u"C3E19F0D62B7A854"_s, u"5C03F1A2E9B84D76C21E0F9A3B7D6E58"_s), Accepted);
}

TEST_F(StandinProtocol, RefusesOtherConnectionCredentialsAndCloses)
{
    const QByteArray refusal = "{\"error\":{\"name\":\"TDBXError\",\"code\":0,\"message\":\"Remote error: "
                               "Authentication manager rejected user credentials. This may due to invalid "
                               "combination of DS user name and password\"}";
    // The first two pairs are near misses, a password one character short and a user name in lower
    // case, so the comparison has to be exact and case-sensitive.
    for (const auto &[user, password] :
         {std::pair{u"C3E19F0D62B7A854"_s, u"5C03F1A2E9B84D76C21E0F9A3B7D6E5"_s},
          std::pair{u"c3e19f0d62b7a854"_s, u"5C03F1A2E9B84D76C21E0F9A3B7D6E58"_s}, std::pair{QString(), QString()}}) {
        ScriptedClient client(server.port());
        EXPECT_EQ(client.open(user, password), refusal) << user.toStdString();
        // Tested after the answer was read: the refusal must still arrive before the service hangs
        // up.
        EXPECT_TRUE(client.closedByService());
    }
}

TEST_F(StandinProtocol, PublishesTheSixMethodsWithTheirParameters)
{
    struct Case
    {
        QString method;
        QByteArray parameters;
    };
    // In these descriptions the third number follows the direction: 1 for the inputs, 2 for the
    // outputs and 4 for ReturnParameter. The number before the first description is how many
    // follow.
    const QByteArray userName = "[26,0,1,0,0,\"aUserName\",0,0,0]";
    const QByteArray returnVariant = "[35,0,4,0,0,\"ReturnParameter\",0,0,0]";
    ScriptedClient client(server.port());
    client.open();
    std::int64_t handle = 0;
    // The entry in lower case shows that method names, unlike the connection's user name, are
    // matched without regard to case.
    for (const Case &c : {
             Case{u"TClientRule.CheckUser"_s,
                  "7,[26,0,1,0,0,\"aUser\",0,0,0],[26,0,1,0,0,\"aPassword\",0,0,0],[26,0,1,0,0,\"aHDid\",0,0,0],"
                  "[26,0,2,0,0,\"oMessage\",0,0,0],[6,0,2,0,0,\"oRemainDay\",0,0,0],[11,0,2,0,0,\"aDate\",0,0,0],"
                  "[4,0,4,0,0,\"ReturnParameter\",0,0,0]"},
             Case{u"tclientrule.getbyusername"_s, "2," + userName + ',' + returnVariant},
             Case{u"TClientRule.GetCurDateTime"_s, "1,[11,0,4,0,0,\"ReturnParameter\",0,0,0]"},
             Case{u"TUpdateRule.UpdateFile"_s,
                  "2,[35,0,1,0,0,\"aFileData\",0,0,0],[4,0,4,0,0,\"ReturnParameter\",0,0,0]"},
             Case{u"TLogRule.GetTodayUploadTimes"_s,
                  "3," + userName + ",[6,0,2,0,0,\"oAutoCount\",0,0,0],[6,0,2,0,0,\"oHandCount\",0,0,0]"},
             Case{u"TLogRule.GetVByUserName"_s, "2," + userName + ',' + returnVariant},
         }) {
        client.send(ScriptedClient::request(
            "prepare", {DbxJson(-1), DbxJson(false), DbxJson("DataSnap.ServerMethod"), DbxJson(c.method)}));
        // The whole reply is compared, so order and spacing count too. Handles are given out from
        // 0 upwards, which makes them 0 to 5 for the six cases.
        EXPECT_EQ(client.readRaw(),
                  QByteArray("{\"result\":[{\"handle\":[" + QByteArray::number(handle++)
                             + "]},{\"fields\":[0,false]},{\"parameters\":[" + c.parameters + "]}]}"));
    }
    // A closed command's handle is the lowest free one again.
    client.send(ScriptedClient::request("command_close", {DbxJson(2)}));
    // With 0 to 5 in use and 2 closed, the next command gets 2; after that nothing below 6 is
    // free.
    EXPECT_EQ(client.prepare(u"TClientRule.GetCurDateTime"_s), 2);
    EXPECT_EQ(client.prepare(u"TClientRule.GetCurDateTime"_s), 6);
}

TEST_F(StandinProtocol, RefusesAnUnknownMethodAndStaysUsable)
{
    ScriptedClient client(server.port());
    client.open();
    client.send(ScriptedClient::request(
        "prepare", {DbxJson(-1), DbxJson(false), DbxJson("DataSnap.ServerMethod"), DbxJson("TClientRule.Nothing")}));
    EXPECT_EQ(client.readRaw(),
              "{\"error\":{\"name\":\"TDBXError\",\"code\":105,\"message\":\"Remote error: "
              "TClientRule.Nothing method not found in the server method list\"}");
    // The failed prepare took up no handle, so the first command that succeeds still gets 0.
    const std::int64_t handle = client.prepare(u"TClientRule.GetCurDateTime"_s);
    EXPECT_EQ(handle, 0);
    // C0 is a null, here the place of the method's one parameter, its return value.
    const QByteArray row = ScriptedClient::resultRow(client.execute(handle, QByteArray(1, '\xC0')));
    DbxRowReader reader(row);
    EXPECT_EQ(DbxValue::toDateTime(reader.next()), StandinFixture::Now);
}

// A Delphi DataSnap client's first request after connect: the table of
// one row, its row in a message of its own, the reader closed without a
// reply, and the command's slot kept, so its server methods start at 1.
TEST_F(StandinProtocol, WelcomesADelphiClientWithTheDatabasesMetaData)
{
    ScriptedClient client(server.port());
    client.open();
    client.send(ScriptedClient::request(
        "execute",
        {DbxJson(DbxJson::Object{
            {u"fields"_s, DbxJson(DbxJson::Array{-1, false, DbxJson("Dbx.MetaData"), DbxJson("GetDatabase")})}})}));
    const DbxJson result = client.readMessage();
    ASSERT_EQ(result.firstKey(), u"result"_s);
    // Finds the first item of the result that has a "table" member, wherever it stands in the
    // array.
    const DbxJson *table = nullptr;
    for (const DbxJson &item : result.member(u"result"_s)->toArray())
        table = table ? table : item.member(u"table"_s);
    ASSERT_TRUE(table);
    const DbxJson::Array &parts = table->toArray();
    ASSERT_EQ(parts.size(), 2U);
    EXPECT_EQ(parts[0].member(u"fields"_s)->toArray().front().toInt(), 0);
    const DbxJson::Array &columns = parts[1].member(u"columns"_s)->toArray();
    // The first element is the number of columns and the descriptions follow it, so 17 columns
    // make 18 elements. Column n of this array therefore belongs to values[n - 1] below:
    // columns[3], an Int32, describes values[2], which is 2147483647.
    ASSERT_EQ(columns.size(), 18U);
    EXPECT_EQ(columns[0].toInt(), 17);
    EXPECT_EQ(columns[1].toArray().front().toString(), u"QuoteChar"_s);
    EXPECT_EQ(columns[3].toArray()[1].toInt(), static_cast<int>(DbxDataType::Int32));
    EXPECT_EQ(columns[17].toArray().front().toString(), u"SupportsSchemas"_s);

    const DbxJson rows = client.readMessage();
    ASSERT_EQ(rows.firstKey(), u"data"_s);
    const DbxJson::Data &block = rows.member(u"data"_s)->toData();
    EXPECT_LT(block.count, 0) << "the only block is the last";
    DbxRowReader row(block.bytes);
    // Fields are gathered until the block is used up, so the count of 17 also proves that nothing
    // is left over after the last column.
    std::vector<DbxField> values;
    while (!row.atEnd())
        values.push_back(row.next());
    ASSERT_EQ(values.size(), 17U);
    EXPECT_EQ(DbxValue::decodeString(values[0].payload), u"\""_s);
    EXPECT_EQ(DbxValue::toInteger(values[2]), 2147483647);
    EXPECT_FALSE(DbxValue::toBoolean(values[3]));
    EXPECT_EQ(DbxValue::decodeString(values[6].payload), u"2008"_s);
    EXPECT_EQ(DbxValue::decodeString(values[7].payload), u"DataSnap"_s);

    // Nothing is read after this. Were a reply sent, prepare() would take it for its own and the
    // test would fall out of step.
    client.send(ScriptedClient::request("reader_close", {DbxJson(1), DbxJson(0)}));
    const std::int64_t handle = client.prepare(u"TClientRule.CheckUser"_s);
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(checkUser(client, handle, u"shop01"_s, u"secret"_s).back(), '\x60');
}

TEST_F(StandinProtocol, ChecksUsersAsTheVendorsServiceDoes)
{
    struct Case
    {
        QString user, password;
        bool result;
        int status;
        QString message;
    };
    ScriptedClient client(server.port());
    client.open();
    // One handle serves all the checks, so a refused user must leave both the command and the
    // connection usable.
    const std::int64_t handle = client.prepare(u"TClientRule.CheckUser"_s);
    for (const Case &c :
         {Case{u"shop01"_s, u"secret"_s, true, 9999, QString()}, Case{u"shop02"_s, u"secret"_s, true, 20, QString()},
          Case{u"shop01"_s, u"Secret"_s, false, -2, u"密码错误，请重新设置登录密码"_s},
          Case{u"shop09"_s, u"secret"_s, false, -1, u"用户不存在，请检查登录设置"_s},
          Case{u"shop03"_s, u"secret"_s, false, -3, u"账户已于2026-12-10到期，请续费后再使用"_s}}) {
        DbxRowReader reader(checkUser(client, handle, c.user, c.password));
        // The three inputs come back as nulls; the message, the status, the date and the return
        // value follow in the order in which CheckUser publishes them.
        for (int in = 0; in < 3; ++in)
            EXPECT_EQ(reader.next().kind, DbxField::Kind::Null);
        EXPECT_EQ(DbxValue::decodeString(reader.next().payload), c.message) << c.user.toStdString();
        EXPECT_EQ(DbxValue::toInteger(reader.next()), c.status) << c.user.toStdString();
        // The service's time is returned for refused users as well.
        EXPECT_EQ(DbxValue::toDateTime(reader.next()), StandinFixture::Now);
        EXPECT_EQ(DbxValue::toBoolean(reader.next()), c.result) << c.user.toStdString();
        EXPECT_TRUE(reader.atEnd());
    }
    // 2026-12-11 21:06:16 is 1 797 023 176 000 ms after 1970-01-01.
    EXPECT_EQ(checkUser(client, handle, u"shop01"_s, u"secret"_s),
              QByteArray::fromHex("C0C0C020"
                                  "62270F"
                                  "276601A266ED9540"
                                  "60"));
}

TEST_F(StandinProtocol, KeepsTheLogToTheSignedInAccount)
{
    const QByteArray notSignedIn = "{\"error\":{\"name\":\"Exception\",\"code\":5,\"message\":\"Remote error: "
                                   "\\u672A\\u767B\\u5F55\\u6216\\u7528\\u6237\\u4E0D\\u7B26\"}";
    ScriptedClient client(server.port());
    client.open();
    const std::int64_t counts = client.prepare(u"TLogRule.GetTodayUploadTimes"_s);
    const std::int64_t signIn = client.prepare(u"TClientRule.CheckUser"_s);
    // 26 introduces a string of six bytes, the length of "shop01"; the two nulls are the places of
    // the counts.
    const QByteArray countsRow = QByteArray::fromHex("26") + "shop01" + QByteArray::fromHex("C0C0");
    // Asks for shop01's counts whoever is signed in, and returns the raw reply because most of the
    // answers expected here are errors.
    const auto countsReply = [&] {
        client.send(ScriptedClient::request(
            "execute",
            {DbxJson(DbxJson::Object{{u"handle"_s, DbxJson(DbxJson::Array{DbxJson(counts)})}}),
             DbxJson(DbxJson::Object{{u"data"_s, DbxJson(DbxJson::Data{countsRow.size(), countsRow})}})}));
        return client.readRaw();
    };
    EXPECT_EQ(countsReply(), notSignedIn);
    // A valid sign-in is not enough: shop02 may not read the counts of shop01.
    checkUser(client, signIn, u"shop02"_s, u"secret"_s);
    EXPECT_EQ(countsReply(), notSignedIn);
    checkUser(client, signIn, u"shop01"_s, u"secret"_s);
    // The row has three bytes: a null for the name and 60 for each count, an integer without value
    // bytes, which is zero.
    EXPECT_EQ(countsReply(), QByteArray("{\"result\":[{\"rows\":[0]},{\"data\":[3,\xC0\x60\x60]}]}"));
    // The failed check ends the sign-in that was valid a moment ago, even though it names the same
    // user.
    checkUser(client, signIn, u"shop01"_s, u"wrong"_s);
    EXPECT_EQ(countsReply(), notSignedIn);
}

// The client sends its first segment inline (50 + length) and answers
// each {"more_blob":…} with one chunk until it marks one as its last.
TEST_F(StandinProtocol, ReceivesAnUploadThroughMoreBlob)
{
    struct Case
    {
        QString fileName;
        qsizetype chunk;
        bool emptyLastChunk;
    };
    // The pattern repeats every 251 bytes, and neither chunk size is a multiple of that, so a
    // chunk that is lost or put in the wrong place shows up in the comparison.
    QByteArray archive(100'000, '\0');
    for (qsizetype i = 0; i < archive.size(); ++i)
        archive[i] = static_cast<char>(i * 7 % 251);
    ScriptedClient client(server.port());
    signIn(client);
    const std::int64_t handle = client.prepare(u"TUpdateRule.UpdateFile"_s);
    // Blob handles count up over the whole connection.
    int blobRequests = 0;
    // The stream is a little over 100 000 bytes. After the inline 30 717, chunks of 32 747 need
    // three requests, the third one short. Chunks of 65 536 need two, and then a third that is
    // empty and carries the end mark.
    for (const Case &c : {Case{u"a.7z"_s, 32'747, false}, Case{u"b.7z"_s, 65'536, true}}) {
        const QByteArray stream = DbxVariant::fromByteArray(UploadDelta(u"shop01"_s, c.fileName, archive).packet());
        DbxRowWriter row;
        row.addStream(stream.left(30'717), true);
        row.addNull();
        client.send(ScriptedClient::request(
            "execute",
            {DbxJson(DbxJson::Object{{u"handle"_s, DbxJson(DbxJson::Array{DbxJson(handle)})}}),
             DbxJson(DbxJson::Object{{u"data"_s, DbxJson(DbxJson::Data{row.bytes().size(), row.bytes()})}})}));
        // Counts the bytes of the stream handed over so far, beginning with the inline segment.
        qsizetype sent = 30'717;
        QByteArray message = client.readRaw();
        while (message.startsWith("{\"more_blob\"")) {
            EXPECT_EQ(message, QByteArray("{\"more_blob\":[-1," + QByteArray::number(++blobRequests) + ",0,0,0]}"));
            const QByteArray piece = stream.mid(sent, c.chunk);
            sent += piece.size();
            // With emptyLastChunk the piece that completes the stream is not marked as last. The
            // service must then ask once more, mid() yields nothing at the end of the stream, and
            // that empty piece carries the mark.
            const bool last = sent == stream.size() && !(c.emptyLastChunk && !piece.isEmpty());
            client.send(DbxJsonWriter::chunk(piece, last));
            message = client.readRaw();
        }
        EXPECT_EQ(sent, stream.size());
        EXPECT_EQ(message, QByteArray("{\"result\":[{\"rows\":[0]},{\"data\":[2,\xC0\x60]}]}"));
        // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both arrays of 100
        // 000 bytes.
        EXPECT_TRUE(data.directory.read(u"archives/shop01/"_s + c.fileName) == archive) << c.fileName.toStdString();
    }
}

// Server → client: the reply row carries the first 30 716 bytes of the
// stream; the client pulls the rest in chunks of 32 736 bytes whose count
// is padded to nine places and negative on the last.
TEST_F(StandinProtocol, SendsALargeLogThroughMoreBlob)
{
    {
        // The block closes this database object before a client asks for the log.
        ServiceDatabase database(data.context.config.databasePath());
        UploadLog log(database);
        for (int i = 0; i < 300; ++i) {
            UploadLogEntry entry;
            // Entry 0 lies 300 minutes before the clock and entry 299 one minute before it, so
            // insertion order is also time order.
            entry.date = StandinFixture::Now.addSecs(-60 * (300 - i));
            entry.userName = u"shop01"_s;
            // The 200 filler characters alone make 60 000 bytes over 300 entries, well beyond the
            // 30 716 that fit into the reply row.
            entry.clientPath = u"D:\\数据\\"_s + QString(200, u'x') + QString::number(i);
            entry.type = u"手动上传"_s;
            log.insert(entry);
        }
    }
    ScriptedClient client(server.port());
    signIn(client);
    const std::int64_t handle = client.prepare(u"TLogRule.GetVByUserName"_s);
    const QByteArray row = ScriptedClient::resultRow(client.execute(handle, userRow(u"shop01"_s)));
    // C0 is the null for the user name, 50 opens the stream segment and 77FC is its length, 30
    // 716.
    ASSERT_EQ(row.left(4), QByteArray::fromHex("C05077FC"));
    QByteArray stream = row.mid(4);
    ASSERT_EQ(stream.size(), 30'716);
    // Ends at the block with a negative count. Any other kind of reply, such as an error, stops
    // the test at the assertion, so the loop can't go on asking forever.
    for (int request = 1;; ++request) {
        client.send(ScriptedClient::request(
            "more_blob", {DbxJson(handle), DbxJson(request), DbxJson(0), DbxJson(1), DbxJson(true), DbxJson(0)}));
        const QByteArray reply = client.readRaw();
        ASSERT_TRUE(reply.startsWith("{\"result\":[{\"data\":[")) << reply.left(40).toStdString();
        // The prefix checked above is 20 bytes long. The count fills bytes 20 to 28, a comma is
        // byte 29, the chunk starts at 30, and the four bytes "]}]}" close the reply.
        const QByteArray count = reply.mid(20, 9);
        const QByteArray chunk = reply.mid(30, reply.size() - 30 - 4);
        stream += chunk;
        if (count.startsWith('-')) {
            // A last chunk of 5000 bytes, for example, is announced as "-5000" and four spaces.
            EXPECT_EQ(count, QByteArray::number(-chunk.size()).leftJustified(9, ' '));
            break;
        }
        EXPECT_EQ(count, "32736    ");
        EXPECT_EQ(chunk.size(), 32'736);
    }
    const DataPacket packet = DataPacketReader::read(DbxVariant::toByteArray(stream).value());
    ASSERT_EQ(packet.rows.size(), 300U);
    // The newest entry comes first: the one inserted last has number 300 and a path ending in 299,
    // and the first one inserted closes the list with number 1.
    EXPECT_EQ(std::get<std::int64_t>(packet.rows.front().values[0]), 300);
    EXPECT_TRUE(std::get<QByteArray>(packet.rows.front().values[5]).endsWith("299"));
    EXPECT_EQ(std::get<std::int64_t>(packet.rows.back().values[0]), 1);

    // Still in step: the next command is answered as usual.
    const std::int64_t clock = client.prepare(u"TClientRule.GetCurDateTime"_s);
    EXPECT_EQ(ScriptedClient::resultRow(client.execute(clock, QByteArray(1, '\xC0'))).size(), 8);
}

TEST_F(StandinProtocol, ClosesOnInputThatBreaksTheProtocol)
{
    // Four different breaches: "params" ahead of "method", text that is no JSON, a bracket too
    // many, and a well-formed execute whose row holds two values for a method with one parameter.
    for (const QByteArray &bytes :
         QByteArrayList{QByteArray("{\"params\":[],\"method\":\"prepare\"}"), QByteArray("garbage"),
                        QByteArray("{\"method\":\"prepare\",\"params\":[-1,false]]]"),
                        "{\"method\":\"execute\",\"params\":[{\"handle\":[0]},{\"data\":[2,\xC0\xC0]}]}"}) {
        // Each case needs a connection of its own, as the service ends the one before. The
        // prepared command gets handle 0, which the execute case refers to.
        ScriptedClient client(server.port());
        client.open();
        client.prepare(u"TClientRule.GetCurDateTime"_s);
        client.send(bytes);
        EXPECT_TRUE(client.closedByService()) << bytes.toStdString();
    }
}

TEST_F(StandinProtocol, RefusesRequestsBeforeConnect)
{
    ScriptedClient client(server.port());
    // The handshake is done by hand because open() would send the connect request as well.
    client.send(QByteArray(5, '\x05'));
    EXPECT_EQ(client.take(5), QByteArray::fromHex("0600000000"));
    client.send(ScriptedClient::request(
        "prepare", {DbxJson(-1), DbxJson(false), DbxJson("DataSnap.ServerMethod"), DbxJson("TClientRule.CheckUser")}));
    EXPECT_EQ(client.readRaw(),
              "{\"error\":{\"name\":\"TDBXError\",\"code\":0,\"message\":\"Remote error: The "
              "connection is not open\"}");
    // Unlike an unknown method on an open connection, this error ends the connection.
    EXPECT_TRUE(client.closedByService());
}

} // namespace
