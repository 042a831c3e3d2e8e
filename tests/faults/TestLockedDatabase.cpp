// The shop's database in use: a real Firebird server has it open, with a
// sale committed and another in a transaction still running, while the
// job copies it under the backup lock it takes through that server (and
// checks the copy with gfix and gbak on the embedded engine). The upload
// must hold exactly the committed sales, and the shop's session must not
// notice the job.
#include "faults/ShopHost.h"
#include "support/FirebirdDatabase.h"
#include "support/FirebirdServer.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Rows = 3000;
const QString SalesInOrder = u"SELECT ID, ITEM, AMOUNT FROM SALES ORDER BY ID;\n"_s;

class LockedDatabaseFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.setProcessEnvironment(throughServer());
        session.setProcessChannelMode(QProcess::MergedChannels);
        session.start(u"isql-fb"_s, isqlArguments());
        ASSERT_TRUE(session.waitForStarted());
    }

    void TearDown() override
    {
        if (session.state() != QProcess::NotRunning) {
            session.closeWriteChannel();
            if (!session.waitForFinished(10'000))
                session.kill();
        }
    }

    // The server's client configuration: plain paths go over its loopback port.
    QProcessEnvironment throughServer() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"FIREBIRD"_s, server.clientConfiguration());
        return environment;
    }

    QStringList isqlArguments() const
    {
        return {u"-q"_s,
                u"-user"_s,
                u"SYSDBA"_s,
                u"-password"_s,
                QString::fromLatin1(FirebirdServer::Password),
                host.databaseFile()};
    }

    // One statement batch in the running session; waits for its echo.
    QString inSession(const QString &script)
    {
        static int batch = 0;
        const QString done = u"done%1"_s.arg(++batch);
        session.write((script + u"SELECT '"_s + done + u"' FROM RDB$DATABASE;\n"_s).toUtf8());
        QString output;
        while (!output.contains(done) && session.waitForReadyRead(30'000))
            output += QString::fromUtf8(session.readAll());
        return output;
    }

    // A separate attachment through the server: what any other reader sees.
    QString committedRows() const
    {
        QProcess isql;
        isql.setProcessEnvironment(throughServer());
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(u"isql-fb"_s, QStringList{u"-bail"_s} + isqlArguments());
        isql.write(SalesInOrder.toUtf8());
        isql.closeWriteChannel();
        isql.waitForFinished(60'000);
        return QString::fromUtf8(isql.readAll());
    }

    ShopHost host{Rows};
    FirebirdServer server;
    QProcess session;
};

TEST_F(LockedDatabaseFaults, UploadsTheCommittedSalesWhileTheServerHoldsTheDatabase)
{
    const QString opened = inSession(u"INSERT INTO SALES VALUES (900001, '经服务器提交', 1.00);\nCOMMIT;\n"
                                     u"INSERT INTO SALES VALUES (900002, '尚未提交', 2.00);\n"_s);
    ASSERT_FALSE(opened.contains(u"Statement failed"_s)) << opened.toStdString();
    const QString committed = committedRows();
    ASSERT_TRUE(committed.contains(u"900001"_s)) << committed.toStdString();
    ASSERT_FALSE(committed.contains(u"900002"_s));

    host.startService();
    host.setDatabaseAccount(u"SYSDBA"_s, QString::fromLatin1(FirebirdServer::Password));
    int manualToday = 0;
    for (const bool checkDataBase : {false, true}) {
        SCOPED_TRACE(checkDataBase ? "checking with gfix and gbak" : "copy only");
        host.configure(host.service.address(), checkDataBase, u"[Firebird]\nServer="_s + server.name() + u'\n');
        const ToolRun job = host.upload();
        EXPECT_EQ(job.exitCode, 0) << job.err.toStdString();
        EXPECT_EQ(job.err, uploadConfirmed(manualToday++));
        EXPECT_TRUE(job.out.contains(u"的备份锁下拷贝"_s)) << job.out.toStdString();
        EXPECT_EQ(host.workFiles(), QStringList());
    }
    const QStringList stored = host.storedFiles();
    ASSERT_EQ(stored.size(), 2) << stored.join(u", "_s).toStdString();
    for (const QString &archive : stored)
        EXPECT_EQ(host.uploadedRows(archive), committed) << archive.toStdString();
    const auto log = host.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].remark, u"数据已备份"_s) << "gfix found the copy sound, gbak backed it up";
    EXPECT_EQ(log[1].remark, QString());

    // The shop's transaction went on undisturbed and still commits.
    const QString after = inSession(u"COMMIT;\nSELECT COUNT(*) FROM SALES;\n"_s);
    EXPECT_TRUE(after.contains(QString::number(Rows + 2))) << after.toStdString();
}

} // namespace
