// Copies of a database that a Firebird server holds while a till commits
// through it without pause: the plain byte copy against the snapshot's
// copy under the backup lock, taken in turns, each then validated with
// gfix -v -full -n. Prints how many of each were damaged (validation
// errors) or carried warnings only, and what a copy took. Asserts nothing.
//
//   live_copy_bench [copies] [rows]   (default 12 of each, 50 000 rows)

#include "backup/FirebirdTools.h"
#include "backup/LiveSnapshot.h"
#include "backup/WorkFolder.h"

#include "support/DatabaseWriter.h"
#include "support/FirebirdDatabase.h"
#include "support/FirebirdServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Tally
{
    int damaged = 0;
    int warningsOnly = 0;
    int clean = 0;
    double seconds = 0;

    void count(const QString &report)
    {
        if (FirebirdTools::validationFoundErrors(report))
            ++damaged;
        else if (!report.trimmed().isEmpty())
            ++warningsOnly;
        else
            ++clean;
    }
    void print(const char *name, int copies) const
    {
        std::printf("%-26s %2d of %d damaged, %d with warnings only, %d clean; %.3f s a copy\n", name, damaged, copies,
                    warningsOnly, clean, seconds / copies);
    }
};

double seconds(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int copies = argc > 1 ? QByteArray(argv[1]).toInt() : 12;
    const int rows = argc > 2 ? QByteArray(argv[2]).toInt() : 50'000;
    QTemporaryDir work;
    const QString database = work.filePath(u"Data/SHOP.FDB"_s);
    const QString target = work.filePath(u"BackUp/BackUp.qivdb"_s);
    QDir().mkpath(work.filePath(u"BackUp"_s));
    std::printf("generating a shop database of %d rows ...\n", rows);
    std::fflush(stdout);
    FirebirdDatabase::create(database, rows);
    const FirebirdServer server;
    DatabaseWriter till(server, database, rows);
    const WorkFolder folder(work.filePath(u"BackUp/"_s), database);
    LiveSnapshot snapshot(folder, database,
                          {FirebirdTools::nbackup(u"/usr/"_s), server.name(), FirebirdServer::accountEnvironment()},
                          work.filePath(u"BackUp/BackupLock.txt"_s));

    Tally plain;
    Tally locked;
    const qint64 committedBefore = till.committed();
    for (int copy = 0; copy < copies; ++copy) {
        std::printf("\rcopy %d of %d ...", copy + 1, copies);
        std::fflush(stdout);
        QElapsedTimer elapsed;
        elapsed.start();
        folder.copyDatabase(target);
        plain.seconds += seconds(elapsed);
        plain.count(FirebirdDatabase::validation(target));
        QThread::msleep(500);

        elapsed.restart();
        snapshot.take(target);
        locked.seconds += seconds(elapsed);
        locked.count(FirebirdDatabase::validation(target));
        QThread::msleep(500);
    }
    std::printf("\n\ndatabase %.1f MB, the till committed %lld transactions meanwhile%s\n",
                static_cast<double>(QFileInfo(database).size()) / (1024.0 * 1024.0),
                static_cast<long long>(till.committed() - committedBefore),
                till.failures().isEmpty() ? ", none failed" : ", SOME FAILED");
    plain.print("plain copy", copies);
    locked.print("copy under the backup lock", copies);
    return 0;
}
