#include "common/Exception.h"
#include "common/TQivSystem.h"

#include "service/MemTable.h"
#include "service/TClientRuleClient.h"
#include "service/TConnectionModule.h"
#include "service/TLogRuleClient.h"
#include "service/TUpdateRuleClient.h"
#include "service/UploadRecord.h"
#include "service/datasnap/DbxConnection.h"
#include "service/datasnap/DbxWire.h"
#include "service/datasnap/StreamSource.h"

#include "program/ServiceConfig.h"
#include "stores/ServiceDatabase.h"
#include "stores/UploadLog.h"

#include "support/HostDirectory.h"
#include "support/RecordingMessageBox.h"
#include "support/StandinService.h"
#include "support/TcpRelay.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString ShopUser = u"王小明"_s;
const QString ShopPassword = u"secret"_s;

// Password first, then user name: the cipher covers both, so the same password is enciphered from
// a different text for each user.
QString loginCipher(const QString &password, const QString &user)
{
    return TQivSystem().PowerEncry(password + user, u"quilt"_s);
}

// The client side of each test: zlkw.ini pointing at a running stand-in
// whose account 王小明 may upload 100 MB.
class ServiceCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        service.addAccount(ShopUser, ShopPassword, u"100"_s, u"翎舟超市"_s);
        service.start();
        // The address comes from the running service and must be in zlkw.ini before
        // ReConnectDataBase, which connects to the server named there.
        dir.writeUtf8(u"zlkw.ini"_s, u"[Server]\nServer="_s + service.address() + u"\n"_s);
        module.ReConnectDataBase();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the
        // connection without checking it.
        ASSERT_NE(module.ServiceConnection(), nullptr);
    }

    bool signIn(const QString &user, const QString &password, QString &message, int &status)
    {
        QDateTime date;
        return TClientRuleClient(module.ServiceConnection())
            .CheckUser(user, loginCipher(password, user), u"HD-01"_s, message, status, date);
    }

    // Returns void because ASSERT_TRUE needs it. A failure leaves only this helper; the calling
    // test goes on.
    void signIn()
    {
        QString message;
        int status = 0;
        ASSERT_TRUE(signIn(ShopUser, ShopPassword, message, status)) << message.toStdString();
    }

    QString writeArchive(const QString &name, qint64 size)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, '\0');
        // Each 1 MiB block gets new random bytes, so a chunk lost, repeated or swapped on the way
        // changes the hash. The last block is cut to size: 300,000 bytes take one pass that writes
        // min(1048576, 300000).
        for (qint64 written = 0; written < size; written += block.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            file.write(block.constData(), std::min<qint64>(block.size(), size - written));
        }
        return file.fileName();
    }

    UploadRecord record(const QString &archive, const QString &fileName)
    {
        UploadRecord upload;
        upload.userName = ShopUser;
        upload.clientPath = u"D:\\翎舟超市管理系统\\Data\\SHOP.FDB"_s;
        // Megabytes in units of 1/10000: 300,000 bytes give 2861, that is 0.2861 MB. Multiplying
        // first keeps the fraction that integer division by 1 MiB alone would lose.
        upload.fileSize = QFileInfo(archive).size() * 10'000 / (1024 * 1024);
        upload.archivePath = archive;
        upload.fileName = fileName;
        upload.uploadType = u"手动上传"_s;
        upload.ip = u"192.168.1.20"_s;
        upload.remark = u"检测通过"_s;
        return upload;
    }

    static QByteArray sha256(const QString &path)
    {
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Without this check two files that cannot be opened would give equal hashes.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        hash.addData(&file);
        return hash.result();
    }

    StandinService service;
    HostDirectory dir;
    RecordingMessageBox messages;
    // Declared last because it is built from messages and dir; being destroyed first, it is also
    // gone before the directory and the service are.
    TConnectionModule module{messages, dir.programFile()};
};

TEST_F(ServiceCalls, SignsInWithAChineseNameAndReadsTheAccount)
{
    // The call must overwrite the text on success too, which an initially empty string would not
    // show.
    QString message = u"stale"_s;
    int status = 0;
    EXPECT_TRUE(signIn(ShopUser, ShopPassword, message, status));
    EXPECT_EQ(message, QString());
    EXPECT_GT(status, 300);

    TClientRuleClient client(module.ServiceConnection());
    const MemTable account = MemTable::fromPacket(client.GetByUserName(ShopUser).value());
    ASSERT_EQ(account.rowCount(), 1);
    EXPECT_EQ(account.text(0, u"F_USERNAME"_s), ShopUser);
    // The account's 100 MB in units of 1/10000.
    EXPECT_EQ(account.currency(0, u"f_limitsize"_s), 1'000'000);
    // For an unknown user, both no packet and a packet without rows are accepted.
    EXPECT_EQ(MemTable::fromPacket(client.GetByUserName(u"nobody"_s).value_or(QByteArray())).rowCount(), 0);

    const QDateTime serviceTime = client.GetCurDateTime();
    EXPECT_LT(std::abs(serviceTime.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(ServiceCalls, IsRefusedWithTheServicesMessages)
{
    QString message;
    int status = 0;
    EXPECT_FALSE(signIn(ShopUser, u"wrong"_s, message, status));
    EXPECT_EQ(status, -2);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(signIn(u"无此用户"_s, ShopPassword, message, status));
    EXPECT_NE(status, -2);
    EXPECT_FALSE(message.isEmpty());
}

TEST_F(ServiceCalls, StoresAnUploadAndCountsIt)
{
    signIn();
    const QString archive = writeArchive(u"SHOP.7z"_s, 300'000);
    const QString fileName = ShopUser + u" 2026-12-11 21.06.16 SHOP.FDB.7z"_s;
    const auto stream = record(archive, fileName).deltaStream();
    EXPECT_TRUE(TUpdateRuleClient(module.ServiceConnection()).UpdateFile(*stream));

    const QString stored = service.dataDirectory() + u"/archives/"_s + ShopUser + u'/' + fileName;
    EXPECT_EQ(sha256(stored), sha256(archive));

    TLogRuleClient log(module.ServiceConnection());
    // Both counts start at -1, so that the 0 expected below can only come from the call.
    int autoCount = -1;
    int handCount = -1;
    log.GetTodayUploadTimes(ShopUser, autoCount, handCount);
    EXPECT_EQ(autoCount, 0);
    EXPECT_EQ(handCount, 1);
    const MemTable rows = MemTable::fromPacket(log.GetVByUserName(ShopUser).value());
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.text(0, u"F_TYPE"_s), u"手动上传"_s);
    // record() sets no client name: the expected one is that given to addAccount in SetUp.
    EXPECT_EQ(rows.text(0, u"F_CLIENTNAME"_s), u"翎舟超市"_s);
    EXPECT_EQ(rows.text(0, u"F_CLIENTPATH"_s), u"D:\\翎舟超市管理系统\\Data\\SHOP.FDB"_s);
    EXPECT_EQ(rows.text(0, u"F_REMARK"_s), u"检测通过"_s);
    EXPECT_LT(std::abs(rows.dateTime(0, u"F_DATE"_s).secsTo(QDateTime::currentDateTime())), 5);
}

// 50 MB goes through more_blob in chunks; it must arrive whole and exact.
TEST_F(ServiceCalls, UploadsFiftyMegabytes)
{
    signIn();
    const QString archive = writeArchive(u"BIG.7z"_s, 50LL * 1024 * 1024);
    const auto stream = record(archive, u"big.7z"_s).deltaStream();
    EXPECT_TRUE(TUpdateRuleClient(module.ServiceConnection()).UpdateFile(*stream));
    EXPECT_EQ(sha256(service.dataDirectory() + u"/archives/"_s + ShopUser + u"/big.7z"_s), sha256(archive));
}

// A long log comes in several more_blob chunks after its first segment.
TEST_F(ServiceCalls, PullsALongLogInChunks)
{
    {
        // The rows go straight into the service's database, and the end of the block destroys
        // these objects before the client asks for the log.
        ServiceDatabase database(ServiceConfig::load(service.dataDirectory()).databasePath());
        UploadLog log(database);
        UploadLogEntry entry;
        entry.userName = ShopUser;
        entry.clientName = u"翎舟超市"_s;
        entry.clientPath = u"D:\\翎舟超市管理系统\\Data\\SHOP.FDB"_s;
        entry.type = u"自动上传"_s;
        entry.fileSize = 12.5;
        for (int i = 0; i < 3000; ++i) {
            // Each row is a day later than the one before, so newest first puts i = 2999 in row 0
            // and i = 0 in row 2999.
            entry.date = QDateTime(QDate(2020, 1, 1), QTime(21, 0)).addDays(i);
            entry.serverPath = u"/archives/"_s + QString::number(i);
            log.insert(entry);
        }
    }
    signIn();
    const std::optional<QByteArray> packet = TLogRuleClient(module.ServiceConnection()).GetVByUserName(ShopUser);
    ASSERT_TRUE(packet.has_value());
    EXPECT_GT(packet->size(), 5 * DbxWire::DelphiInlineSegment) << "several chunks after the first segment";
    const MemTable rows = MemTable::fromPacket(*packet);
    ASSERT_EQ(rows.rowCount(), 3000);
    EXPECT_EQ(rows.text(0, u"F_SERVERPATH"_s), u"/archives/2999"_s) << "newest first";
    EXPECT_EQ(rows.text(2999, u"F_CLIENTNAME"_s), u"翎舟超市"_s);
    EXPECT_EQ(rows.dateTime(2999, u"F_DATE"_s), QDateTime(QDate(2020, 1, 1), QTime(21, 0)));
}

// What goes out is seen through a relay between client and service.
TEST_F(ServiceCalls, PreparesEachCommandOncePerProxyAndClosesItAtTheEnd)
{
    // SetUp's connection went straight to the service; after connecting again, only the new one is
    // seen by the relay.
    const TcpRelay relay(service.port());
    dir.writeUtf8(u"zlkw.ini"_s, u"[Server]\nServer=127.0.0.1:"_s + QString::number(relay.port()) + u"\n"_s);
    module.ReConnectDataBase();
    signIn(); // a proxy of its own: prepare, execute, command_close
    {
        TClientRuleClient client(module.ServiceConnection());
        const QDateTime first = client.GetCurDateTime();
        const QDateTime second = client.GetCurDateTime();
        EXPECT_LE(first, second);
        EXPECT_TRUE(client.GetCurDateTime().isValid());
        client.GetByUserName(ShopUser);
    }
    // The block above has ended the client proxy, so its command_close messages go out before the
    // disconnect, which is expected last.
    module.CloseServiceConnection();
    const QByteArray sent = relay.clientBytes();
    // CheckUser, GetCurDateTime and GetByUserName are prepared once each. Executions are 1 + 3 + 1
    // = 5, as the repeated GetCurDateTime reuses its command.
    EXPECT_EQ(sent.count("\"method\":\"prepare\""), 3);
    EXPECT_EQ(sent.count("\"method\":\"execute\""), 5);
    EXPECT_EQ(sent.count("\"method\":\"command_close\""), 3);
    EXPECT_TRUE(sent.startsWith(QByteArray(QByteArray(5, 0x05) + "{\"method\":\"connect\"")));
    EXPECT_TRUE(sent.endsWith("{\"method\":\"disconnect\",\"params\":[0]}"));
}

TEST(ServiceProxies, RefuseAnEmptyConnection)
{
    try {
        TLogRuleClient proxy(nullptr);
        FAIL() << "a proxy was made without a connection";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), u"Connection cannot be nil.  Make sure the connection has been opened."_s);
    }
    EXPECT_THROW(TClientRuleClient(nullptr), Exception);
    EXPECT_THROW(TUpdateRuleClient(nullptr), Exception);
}

} // namespace
