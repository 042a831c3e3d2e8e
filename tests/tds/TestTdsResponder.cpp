/*
 * Checks the responder at three levels: through Qt's ODBC driver, through a bare socket that sends
 * malformed packets, and by handing call bytes straight to the RPC reader and the executor. The
 * ODBC tests share a fixture that builds a new responder with four rows for each test, opens
 * connections to it and binds values to statements. They then compare what the query reports with
 * the responder's own table and with its log of received requests, so both ends of the exchange
 * are covered.
 */
#include "tds/TdsConstants.h"
#include "tds/TdsExecutor.h"
#include "tds/TdsResponder.h"
#include "tds/TdsRpcReader.h"
#include "tds/TdsServerState.h"
#include "tds/TdsWriter.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The password contains both ';' and '}', so these have to survive the connection string's brace
// quoting.
const QString Login = u"DATABASE={VendorDB};UID={sa};PWD={Secret;1}x};"_s;
const QString Update = u"Update T_CLIENT set F_IP = :F_IP, F_LastDateTime = GetDate() "
                       "Where F_ClientID = :F_ClientID and F_Password = :F_Password"_s;
// The same statement after Qt and FreeTDS have rewritten its placeholders.
const QString UpdateOnWire = u"Update T_CLIENT set F_IP = @P1, F_LastDateTime = GetDate() "
                             "Where F_ClientID = @P2 and F_Password = @P3"_s;
const QString Select = u"Select * From T_CLIENT where F_ClientID = :F_ClientID and F_Password = :F_Password"_s;
// A whole second, which DATETIME's 1/300 s ticks hold exactly: 11045 s after midnight is 3313500
// ticks. A selected date can therefore be compared for equality.
const QDateTime Earlier(QDate(2024, 1, 2), QTime(3, 4, 5));

// The responder driven the way the client drives a shop's database: QODBC,
// unixODBC and FreeTDS with a DSN-less connection string that carries the
// credentials itself and ends with ';'.
class TdsResponderTest : public ::testing::Test
{
protected:
    // Tests rely on this order: C001 is the front row, C002 has no date, and the two C003 rows
    // share a password so that one statement can match both.
    TdsResponderTest()
    {
        responder.addClient({u"C001"_s, u"pw1"_s, u"10.0.0.1"_s, Earlier});
        responder.addClient({u"C002"_s, u"pw2"_s, u"10.0.0.2"_s, QDateTime()});
        responder.addClient({u"C003"_s, u"pw3"_s, u"10.0.0.3"_s, Earlier});
        responder.addClient({u"C003"_s, u"pw3"_s, u"10.0.0.4"_s, Earlier});
    }

    ~TdsResponderTest() override
    {
        // The test body has returned, so its local databases and queries are gone; Qt warns when a
        // connection is removed while still in use. The responder is a member and outlives this
        // loop.
        for (const QString &name : std::as_const(m_connections))
            QSqlDatabase::removeDatabase(name);
    }

    QSqlDatabase connection(const QString &login = Login, int loginTimeout = 2)
    {
        // The size is read before the append, so names run tds-0, tds-1 and so on. A repeated name
        // would make addDatabase() replace the earlier connection.
        m_connections.append(u"tds-%1"_s.arg(m_connections.size()));
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QODBC"_s, m_connections.last());
        // The login part goes last so that its ending, with or without ';', is the ending of the
        // whole string.
        database.setDatabaseName(
            u"DRIVER={FreeTDS};SERVER=127.0.0.1,%1;TDS_Version=7.4;ClientCharset=UTF-8;"_s.arg(responder.port())
            + login);
        database.setConnectOptions(u"SQL_ATTR_LOGIN_TIMEOUT=%1"_s.arg(loginTimeout));
        return database;
    }

    QSqlDatabase opened()
    {
        QSqlDatabase database = connection();
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(database.open()) << database.lastError().text().toStdString();
        return database;
    }

    // Binds the values to the statement's :names in order.
    static QSqlQuery prepared(const QSqlDatabase &database, const QString &statement, const QVariantList &values,
                              bool forwardOnly = true)
    {
        static const QRegularExpression placeholder(u":\\w+"_s);
        QSqlQuery query(database);
        // Must come before prepare(), when the driver settles the cursor type. With false, the
        // statement goes out as sp_cursoropen instead of sp_prepexec.
        query.setForwardOnly(forwardOnly);
        EXPECT_TRUE(query.prepare(statement)) << query.lastError().text().toStdString();
        qsizetype index = 0;
        QRegularExpressionMatchIterator matches = placeholder.globalMatch(statement);
        while (matches.hasNext()) {
            const QRegularExpressionMatch name = matches.next();
            // The n-th placeholder takes the n-th value: in Update, :F_IP, :F_ClientID and
            // :F_Password get values 0, 1 and 2. A list that is too short binds invalid variants
            // instead of asserting.
            query.bindValue(name.captured(), values.value(index++));
        }
        return query;
    }

    // The latest request with exactly this text, or -1 if none arrived, so callers check the index
    // before they use it with at().
    qsizetype requestOf(const QString &statement) const { return responder.statements().lastIndexOf(statement); }

    TdsResponder responder{u"sa"_s, u"Secret;1}x"_s, u"VendorDB"_s};

private:
    QStringList m_connections;
};

TEST_F(TdsResponderTest, UpdatesEveryMatchingRowAndCountsThem)
{
    struct Case
    {
        QString clientId, password;
        int affected;
        // One flag per table row, in table order; it is indexed without a check, so a new row in
        // the fixture needs a new flag in each case.
        std::vector<bool> changed;
    };
    QSqlDatabase database = opened();
    // The cases run on one connection and one table, so changes carry over from case to case. The
    // lower-case c001 matches nothing: values are compared by case, unlike keywords and names.
    for (const Case &c : {Case{u"C001"_s, u"pw1"_s, 1, {true, false, false, false}},
                          Case{u"C001"_s, u"wrong"_s, 0, {false, false, false, false}},
                          Case{u"c001"_s, u"pw1"_s, 0, {false, false, false, false}},
                          Case{u"C003"_s, u"pw3"_s, 2, {false, false, true, true}}}) {
        const std::vector<TdsResponder::ClientRow> before = responder.clients();
        // Taken before the update, so a new stamp cannot be earlier. The check reads clients(),
        // which keeps milliseconds; a select would round down, 5 ms becoming 1 tick or 3.33 ms,
        // and could fall below the start.
        const QDateTime start = QDateTime::currentDateTime();
        QSqlQuery query = prepared(database, Update, {u"192.168.1.50"_s, c.clientId, c.password});
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        EXPECT_EQ(query.numRowsAffected(), c.affected) << c.clientId.toStdString() << c.password.toStdString();

        const std::vector<TdsResponder::ClientRow> after = responder.clients();
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].ip, c.changed[i] ? u"192.168.1.50"_s : before[i].ip) << i;
            if (c.changed[i])
                EXPECT_GE(after[i].lastDateTime, start) << i;
            else
                EXPECT_EQ(after[i].lastDateTime, before[i].lastDateTime) << i;
        }
        // Besides the effect, checks the route: the rewritten text went out as sp_prepexec, with
        // its values in @P1 to @P3 order.
        const qsizetype request = requestOf(UpdateOnWire);
        ASSERT_GE(request, 0);
        EXPECT_EQ(responder.procedures().at(request), u"sp_prepexec"_s);
        EXPECT_EQ(responder.parameters().at(request), QStringList({u"192.168.1.50"_s, c.clientId, c.password}));
    }
}

TEST_F(TdsResponderTest, SelectReturnsMatchingRowsInTableOrder)
{
    struct Case
    {
        QString clientId, password;
        QStringList ips;
        bool direct = false; // a SQL batch with the values written in
    };
    QSqlDatabase database = opened();
    for (const Case &c :
         {Case{u"C001"_s, u"pw1"_s, {u"10.0.0.1"_s}}, Case{u"C003"_s, u"pw3"_s, {u"10.0.0.3"_s, u"10.0.0.4"_s}},
          Case{u"C001"_s, u"pw2"_s, {}}, Case{u"C003"_s, u"pw3"_s, {u"10.0.0.3"_s, u"10.0.0.4"_s}, true}}) {
        const QString literal = u"Select * From T_CLIENT where F_ClientID = '%1' and F_Password = '%2'"_s;
        // In the direct case this prepared statement is never executed; exec() with a text
        // replaces it and sends a plain batch.
        QSqlQuery query = prepared(database, Select, {c.clientId, c.password});
        ASSERT_TRUE(c.direct ? query.exec(literal.arg(c.clientId, c.password)) : query.exec())
            << query.lastError().text().toStdString();
        EXPECT_EQ(responder.procedures().last(), c.direct ? u"batch"_s : u"sp_prepexec"_s);
        QStringList ips;
        while (query.next()) {
            EXPECT_EQ(query.value(u"F_ClientID"_s).toString(), c.clientId);
            EXPECT_EQ(query.value(u"F_Password"_s).toString(), c.password);
            EXPECT_EQ(query.value(u"F_LastDateTime"_s).toDateTime(), Earlier);
            ips.append(query.value(u"F_IP"_s).toString());
        }
        // Compares the whole list, so row order counts, and the case without a match must succeed
        // with no rows rather than fail.
        EXPECT_EQ(ips, c.ips) << c.clientId.toStdString();
    }
}

TEST_F(TdsResponderTest, SelectGivesNullForAMissingDate)
{
    QSqlDatabase database = opened();
    QSqlQuery query = prepared(database, Select, {u"C002"_s, u"pw2"_s});
    ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    ASSERT_TRUE(query.next());
    // The row was added with an invalid QDateTime, which dateTimeValue() writes as a zero length,
    // the form NULL takes on the wire.
    EXPECT_TRUE(query.value(u"F_LastDateTime"_s).isNull());
    EXPECT_EQ(query.value(u"F_IP"_s).toString(), u"10.0.0.2"_s);
}

// Qt binds text as UTF-8 VARCHAR, which FreeTDS recodes into the collation's
// code page 1252 (and sends as VARCHAR(MAX) when long), and whole numbers as
// INT. Each query is left unread, so FreeTDS cancels it with an ATTENTION
// before the next one goes out on the same connection.
TEST_F(TdsResponderTest, DecodesTheParametersAsBound)
{
    struct Case
    {
        QVariant bound;
        QString arrived;
    };
    QSqlDatabase database = opened();
    // The quote must arrive undoubled, as the value is bound and not written into the text. The
    // euro sign is 0x80 in code page 1252 but not in Latin-1, so it tells the two decodings apart.
    for (const Case &c : {Case{u"C001"_s, u"C001"_s}, Case{u"x'ä€"_s, u"x'ä€"_s}, Case{1001, u"1001"_s},
                          Case{QString(300, u'z'), QString(300, u'z')}}) {
        QSqlQuery query = prepared(database, Select, {c.bound, u"pw1"_s});
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        ASSERT_FALSE(responder.parameters().empty());
        // Read while the query is still alive, so no request made by its clean-up can have become
        // the last entry.
        EXPECT_EQ(responder.parameters().back(), QStringList({c.arrived, u"pw1"_s}));
    }
}

TEST_F(TdsResponderTest, ReceivesTheLoginAsSent)
{
    QSqlDatabase database = opened();
    // Opening must take exactly one login, so a silent retry by the driver would show here.
    ASSERT_EQ(responder.logins().size(), 1U);
    const TdsResponder::Login login = responder.logins().front();
    EXPECT_EQ(login.user, u"sa"_s);
    EXPECT_EQ(login.password, u"Secret;1}x"_s);
    EXPECT_EQ(login.database, u"VendorDB"_s);
}

TEST_F(TdsResponderTest, RefusedLoginsFailOpen)
{
    // The first case differs from the right password only in the case of one letter; the last has
    // the right credentials but asks for another database, which gets its own message.
    struct Case
    {
        QString login;
        // The password as the responder decodes it. The _s literal keeps an explicit \0, so the
        // second case expects 12 characters, the NUL included.
        QString password;
        QString error;
    };
    // Without the final ';', FreeTDS 1.3 keeps the closing brace and Qt's
    // connection string length takes in its terminating NUL.
    for (const Case &c :
         {Case{u"DATABASE={VendorDB};UID={sa};PWD={secret;1}x};"_s, u"secret;1}x"_s, u"Login failed for user 'sa'."_s},
          Case{u"DATABASE={VendorDB};UID={sa};PWD={Secret;1}x}"_s, u"Secret;1}x}\0"_s,
               u"Login failed for user 'sa'."_s},
          Case{u"DATABASE={OtherDB};UID={sa};PWD={Secret;1}x};"_s, u"Secret;1}x"_s,
               u"Cannot open database \"OtherDB\" requested by the login."_s}}) {
        QSqlDatabase database = connection(c.login);
        EXPECT_FALSE(database.open());
        EXPECT_TRUE(database.lastError().text().contains(c.error)) << database.lastError().text().toStdString();
        ASSERT_FALSE(responder.logins().empty());
        // Refused logins are logged too, so the last entry belongs to the attempt just made.
        EXPECT_EQ(responder.logins().back().password, c.password);
    }
}

TEST_F(TdsResponderTest, ExecutionErrorsSurfaceAndLeaveTheTableAlone)
{
    struct Case
    {
        QString statement;
        // Null when the statement provokes the error by itself, here by naming a table the
        // responder does not have.
        QString failure;
        QString error;
    };
    QSqlDatabase database = opened();
    for (const Case &c :
         {Case{Update, u"Deadlock victim"_s, u"Deadlock victim"_s},
          Case{QString(Update).replace(u"T_CLIENT"_s, u"T_SHOP"_s), QString(), u"Invalid object name"_s}}) {
        if (!c.failure.isNull())
            responder.failNextStatement(c.failure);
        QSqlQuery query = prepared(database, c.statement, {u"192.168.1.50"_s, u"C001"_s, u"pw1"_s});
        EXPECT_FALSE(query.exec());
        EXPECT_TRUE(query.lastError().text().contains(c.error)) << query.lastError().text().toStdString();
        EXPECT_EQ(responder.clients().front().ip, u"10.0.0.1"_s);
    }
    // Runs on the same connection, which shows that an error neither closes it nor leaves the
    // failure armed: the message applies to one statement only.
    QSqlQuery again = prepared(database, Update, {u"192.168.1.51"_s, u"C001"_s, u"pw1"_s});
    ASSERT_TRUE(again.exec()) << again.lastError().text().toStdString();
    EXPECT_EQ(again.numRowsAffected(), 1);
}

TEST_F(TdsResponderTest, RefusesTheCursorOfAScrollableQuery)
{
    QSqlDatabase database = opened();
    QSqlQuery query = prepared(database, Update, {u"192.168.1.50"_s, u"C001"_s, u"pw1"_s}, false);
    EXPECT_FALSE(query.exec());
    EXPECT_TRUE(query.lastError().text().contains(u"Could not find stored procedure 'sp_cursoropen'."_s))
        << query.lastError().text().toStdString();
    // The refused call is still logged with its statement, which is how the test knows that the
    // cursor request carried the update.
    const qsizetype request = requestOf(UpdateOnWire);
    ASSERT_GE(request, 0);
    EXPECT_EQ(responder.procedures().at(request), u"sp_cursoropen"_s);
    EXPECT_EQ(responder.clients().front().ip, u"10.0.0.1"_s);
}

TEST_F(TdsResponderTest, SilentResponderLetsTheLoginTimeOut)
{
    // Set before the client connects, since a stall applies only to connections that reach its
    // point afterwards.
    responder.setStall(TdsStall::AtPrelogin);
    QSqlDatabase database = connection(Login, 1);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(database.open());
    // The limit is loose for slow machines; it only has to show that the one-second login timeout
    // ended the wait.
    EXPECT_LT(timer.elapsed(), 10'000);
    // The client sends LOGIN7 only after its PRELOGIN is answered, so none may have arrived.
    EXPECT_TRUE(responder.logins().empty());
}

// One whole message: type, end of message, length, SPID, packet 1, window.
QByteArray packet(quint8 type, const QByteArray &payload)
{
    QByteArray header = QByteArray::fromHex("0001000000000100");
    header[0] = static_cast<char>(type);
    // The length is big-endian and counts the 8 header bytes: a 4-byte payload gives 12, sent as
    // 00 0C.
    qToBigEndian(static_cast<quint16>(header.size() + payload.size()), header.data() + 2);
    return header + payload;
}

QByteArray loginPointingPastItsEnd()
{
    // All zero except the user name, which claims 4 characters at offset 4096 of a 94-byte
    // message.
    QByteArray login(94, '\0');
    qToLittleEndian(quint16(0x1000), login.data() + 40); // user name offset
    qToLittleEndian(quint16(4), login.data() + 42); // and length
    return packet(tds::PacketLogin7, login);
}

// Whatever a client sends, the responder closes that connection and goes on
// serving others.
TEST_F(TdsResponderTest, ClosesAConnectionThatSendsNonsense)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // The first header gives its length as 4, less than its own 8 bytes. The batch payload passes
    // its size because a plain C string would stop at the first NUL.
    for (const Case &c : {Case{"a header shorter than itself", QByteArray::fromHex("1201000400000000")},
                          Case{"a batch before the login", packet(tds::PacketSqlBatch, QByteArray("a\0b\0", 4))},
                          Case{"a login pointing past its end", loginPointingPastItsEnd()},
                          Case{"a bulk load", packet(0x07, "bulk")}}) {
        QTcpSocket socket;
        socket.connectToHost(u"127.0.0.1"_s, responder.port());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(c.bytes);
        ASSERT_TRUE(socket.waitForBytesWritten(5000));
        // The close may already have been noticed while writing. waitForDisconnected() returns
        // false on an unconnected socket, so the state is checked first.
        EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(5000)) << c.what;
    }
    QSqlDatabase database = opened();
    EXPECT_TRUE(database.isOpen());
}

// An sp_executesql call as FreeTDS's db-lib makes it, with named NVARCHAR
// values; the password comes as VARCHAR(MAX) in two chunks.
QByteArray executeSqlCall(const QString &ip)
{
    TdsWriter call;
    // The length counts itself, so 4 means that no header follows.
    call.u32(4); // ALL_HEADERS, empty
    call.u16(tds::ProcedureById);
    call.u16(tds::ProcExecuteSql);
    call.u16(0); // option flags
    const auto parameter = [&call](const QString &name, quint8 type) {
        call.byteLengthUcs2(name);
        call.u8(0); // status
        call.u8(type);
    };
    const auto nvarchar = [&](const QString &name, const QString &value) {
        parameter(name, tds::TypeNVarChar);
        call.u16(8000);
        call.bytes(QByteArray(tds::CollationSize, '\0'));
        // Counted in bytes, two for each UTF-16 code unit: "C001" gives 8.
        call.u16(static_cast<quint16>(value.size() * 2));
        call.ucs2(value);
    };
    nvarchar(u"@stmt"_s, UpdateOnWire);
    nvarchar(u"@params"_s, u"@P1 nvarchar(20),@P2 nvarchar(4),@P3 varchar(max)"_s);
    nvarchar(u"@P1"_s, ip);
    nvarchar(u"@P2"_s, u"C001"_s);
    parameter(u"@P3"_s, tds::TypeBigVarChar);
    call.u16(tds::MaxLengthChunked);
    call.bytes(QByteArray(tds::CollationSize, '\0'));
    // The total of 3 bytes comes first, then chunks of 2 and 1, each after its own 4-byte length.
    // The empty chunk ends the value.
    call.u64(3);
    for (const QByteArray &chunk : {QByteArray("pw"), QByteArray("1"), QByteArray()}) {
        call.u32(static_cast<quint32>(chunk.size()));
        call.bytes(chunk);
    }
    return call.data();
}

TEST(TdsRpcReader, DecodesACallAndRejectsEveryTruncationOfIt)
{
    // The last character is outside code page 1252, so it survives only if NVARCHAR is decoded as
    // UTF-16.
    const QByteArray call = executeSqlCall(u"10.9.8.7 ä中"_s);
    const std::optional<TdsRpcRequest> whole = TdsRpcReader::read(call);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->procedure, u"sp_executesql"_s);
    // The statement and the parameter declarations come first, so index 2 is @P1 and index 4 is
    // @P3.
    ASSERT_EQ(whole->parameters.size(), 5U);
    EXPECT_EQ(whole->parameters[2].value, u"10.9.8.7 ä中"_s);
    EXPECT_EQ(whole->parameters[4].value, u"pw1"_s);

    for (qsizetype length = 0; length < call.size(); ++length) {
        const std::optional<TdsRpcRequest> part = TdsRpcReader::read(call.first(length));
        if (!part)
            continue;
        // A cut exactly between two parameters leaves a valid shorter call, so a result is
        // allowed. It must then have fewer parameters, each with its full value; a half-read one
        // must never appear.
        ASSERT_LT(part->parameters.size(), whole->parameters.size()) << length;
        for (std::size_t i = 0; i < part->parameters.size(); ++i)
            EXPECT_EQ(part->parameters[i].value, whole->parameters[i].value) << length;
    }
}

TEST(TdsExecutor, RunsSpExecuteSqlUnlessAValueCannotBeDecoded)
{
    constexpr quint8 float8 = 0x3E;
    struct Case
    {
        QByteArray call;
        QString ip;
    };
    // The second call adds a sixth parameter with an empty name, zero status and a type the reader
    // cannot decode. The statement's own values are all readable, yet the update must not run.
    for (const Case &c : {Case{executeSqlCall(u"10.9.8.7"_s), u"10.9.8.7"_s},
                          Case{executeSqlCall(u"10.9.8.7"_s) + QByteArray("\0\0", 2) + char(float8), u"10.0.0.1"_s}}) {
        // A new state for each case, so the row starts unchanged and the log holds just this call.
        TdsServerState state(u"sa"_s, u"pw"_s, u"VendorDB"_s);
        state.table().add({u"C001"_s, u"pw1"_s, u"10.0.0.1"_s, Earlier});
        TdsExecutor executor(state);
        // Both calls get an answer and a log entry; only the row's address tells whether the
        // update ran.
        EXPECT_TRUE(executor.rpc(c.call));
        EXPECT_EQ(state.table().rows().front().ip, c.ip);
        EXPECT_EQ(state.log().procedures(), QStringList{u"sp_executesql"_s});
    }
}

} // namespace
