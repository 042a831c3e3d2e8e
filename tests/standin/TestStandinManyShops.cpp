/*
 * Uploads archives to a running service and then checks the places where an upload shows: the
 * outcome the client got, the files in the account's archive folder, and the rows and daily count
 * in the database. In the first two tests shops() adds the accounts before a thread starts,
 * uploadAtOnce() runs upload() for the shops in parallel and waits for them, and the checks follow
 * in the test's own thread. expectLogged() stops the service, so it has to come last. The final
 * test repeats an interrupted upload with a single account and no threads.
 */
#include "common/Exception.h"

#include "settings/TAppInfo.h"

#include "service/ServiceAddress.h"
#include "service/TClientRuleClient.h"
#include "service/TUpdateRuleClient.h"
#include "service/UploadRecord.h"
#include "service/datasnap/DbxConnection.h"
#include "service/datasnap/StreamSource.h"

#include "stores/ServiceDatabase.h"
#include "stores/UploadLog.h"

#include "standin/ServiceProcess.h"
#include "standin/ShopSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Shops uploading in the same evening hour, through the client's own
// connection code, against the real service program.
class ManyShops : public ::testing::Test
{
protected:
    // One account, what it sends and what came of it. outcome is written by the shop's own thread,
    // so it may be read only once that thread has been waited for.
    struct Shop
    {
        QString account;
        QByteArray archive;
        QString outcome;
    };

    // shop01 exists; the others are added.
    std::vector<Shop> shops(int count, qsizetype archiveBytes)
    {
        std::vector<Shop> made;
        for (int i = 1; i <= count; ++i) {
            // Padded to two digits: 1 gives shop01 and 12 gives shop12.
            const QString account = u"shop%1"_s.arg(i, 2, 10, QChar(u'0'));
            if (i > 1)
                service.addAccount(account, u"secret"_s);
            made.push_back({account, ShopSession::archiveBytes(archiveBytes, i), {}});
        }
        return made;
    }

    // Each shop in a thread of its own, all at once; all done within 45 s
    // (shops signing in together behind one address must not queue).
    void uploadAtOnce(std::vector<Shop> &all, const std::function<void()> &besides = {})
    {
        // The threads hold references into the vector, so it must not grow or shrink before they
        // have ended. They are created first and started in a second loop, which keeps the starts
        // close together.
        std::vector<std::unique_ptr<QThread>> threads;
        for (Shop &shop : all)
            threads.emplace_back(QThread::create([this, &shop] { shop.outcome = upload(shop); }));
        std::unique_ptr<QThread> other(besides ? QThread::create(besides) : nullptr);
        for (const auto &thread : threads)
            thread->start();
        if (other)
            other->start();
        // One deadline shared by the waits, not 45 s for each: if the first thread takes 30 s, the
        // others have 15 s left. A missed deadline returns from this function only; the calling
        // test goes on.
        const QDeadlineTimer deadline(45'000);
        for (const auto &thread : threads)
            ASSERT_TRUE(thread->wait(deadline)) << "the uploads did not end within 45 s";
        if (other) {
            ASSERT_TRUE(other->wait(deadline));
        }
    }

    // "stored", or why not.
    QString upload(const Shop &shop)
    {
        // This runs in a worker thread, where an exception that got out would end the whole test
        // program. It is turned into the outcome text instead.
        try {
            // A folder for this call alone, so that parallel uploads share neither archive file
            // nor settings. It is removed on return.
            QTemporaryDir host;
            const QString archivePath = host.filePath(shop.account + u".7z"_s);
            QFile file(archivePath);
            if (!file.open(QIODevice::WriteOnly) || file.write(shop.archive) != shop.archive.size())
                return u"cannot write the archive"_s;
            // Closing writes out what QFile still buffers; from here on the archive is known by
            // its path only.
            file.close();
            const TAppInfo settings(host.path());
            DbxConnection connection(
                ServiceAddress{u"127.0.0.1"_s, QString::number(service.port())}.connectionSettings(settings));
            QString message;
            int remainDay = 0;
            QDateTime date;
            if (!TClientRuleClient(&connection)
                     .CheckUser(shop.account, ServiceProcess::cipherText(shop.account, u"secret"_s), u"HD-01"_s,
                                message, remainDay, date))
                return u"sign-in refused: "_s + message;
            UploadRecord record;
            record.userName = shop.account;
            record.archivePath = archivePath;
            record.fileName = shop.account + u".7z"_s;
            record.uploadType = u"自动上传"_s;
            return TUpdateRuleClient(&connection).UpdateFile(*record.deltaStream()) ? u"stored"_s : u"false"_s;
        } catch (const Exception &error) {
            return error.message();
        }
    }

    // Hidden files are listed too, so a leftover temporary file would show. A folder that does not
    // exist also gives an empty list.
    QStringList filesOf(const QString &account) const
    {
        return QDir(service.dataPath(u"archives/"_s + account))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // A file that cannot be opened gives an empty array, which fails the comparison with a shop's
    // archive.
    QByteArray stored(const QString &account) const
    {
        QFile file(service.dataPath(u"archives/%1/%1.7z"_s.arg(account)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The log's rows and today's count, read once the service has stopped.
    void expectLogged(const std::vector<Shop> &all, const QString &cutOff = {})
    {
        service.stop();
        ServiceDatabase database(service.dataPath(u"service.db"_s));
        UploadLog log(database);
        for (const Shop &shop : all) {
            const int expected = shop.account == cutOff ? 0 : 1;
            EXPECT_EQ(log.entriesOf(shop.account).size(), static_cast<std::size_t>(expected))
                << shop.account.toStdString();
            EXPECT_EQ(log.countOn(shop.account, service.day()).total, expected) << shop.account.toStdString();
        }
    }

    ServiceProcess service;
};

TEST_F(ManyShops, StoresEveryShopsArchiveOnceWhenTheyUploadAtOnce)
{
    // 3 MiB and 17 bytes, 3145745 in all: the size is no multiple of a power-of-two block, so
    // losing a last, partly filled block would show.
    std::vector<Shop> all = shops(12, 3 * 1024 * 1024 + 17);
    uploadAtOnce(all);
    for (const Shop &shop : all) {
        EXPECT_EQ(shop.outcome, u"stored"_s) << shop.account.toStdString();
        EXPECT_EQ(filesOf(shop.account), QStringList{shop.account + u".7z"_s});
        EXPECT_TRUE(stored(shop.account) == shop.archive) << shop.account.toStdString();
    }
    expectLogged(all);
}

// The cut-off shop's half archive is nowhere: no file, hidden or not, no
// log row, no count; the others are stored meanwhile, and the shop can
// send the same archive again.
TEST_F(ManyShops, LeavesNothingOfAShopCutOffMidUploadWhileTheOthersComplete)
{
    std::vector<Shop> all = shops(7, 3 * 1024 * 1024);
    // Copied before it is removed: shop07 has its account by now but gets no uploading thread, so
    // six shops upload beside it.
    const Shop cut = all.back();
    all.pop_back();
    const QByteArray large = ShopSession::archiveBytes(8 * 1024 * 1024, 99);
    uploadAtOnce(all,
                 [&] { ShopSession::uploadThenHangUp(service.port(), cut.account + u".7z"_s, large, cut.account, 3); });
    for (const Shop &shop : all) {
        EXPECT_EQ(shop.outcome, u"stored"_s) << shop.account.toStdString();
        EXPECT_TRUE(stored(shop.account) == shop.archive) << shop.account.toStdString();
    }
    QThread::msleep(200); // the service notices the hang-up
    EXPECT_EQ(filesOf(cut.account), QStringList());
    // Back in the list so that expectLogged() looks at this account as well, expecting zero rows
    // for it.
    all.push_back(cut);
    expectLogged(all, cut.account);
}

TEST_F(ManyShops, TakesTheSameArchiveAgainAfterACutOff)
{
    const QByteArray archive = ShopSession::archiveBytes(4 * 1024 * 1024, 5);
    ShopSession::uploadThenHangUp(service.port(), u"again.7z"_s, archive, u"shop01"_s, 2);
    QThread::msleep(200);
    // Same name and same bytes as the broken attempt; the single file expected below shows that
    // nothing of that attempt stayed beside it.
    EXPECT_EQ(ShopSession::upload(service.port(), u"again.7z"_s, archive), ShopSession::storedReply());
    EXPECT_EQ(filesOf(u"shop01"_s), QStringList{u"again.7z"_s});
}

} // namespace
