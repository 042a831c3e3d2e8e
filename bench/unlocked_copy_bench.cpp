// The snapshot's copy where no server takes the backup lock, of a database
// that a till writes through the embedded engine without pause (the
// program opens the file itself): takes through LiveSnapshot, each copy it
// keeps then validated with gfix -v -full -n. Prints how many takes kept a
// copy, and how many of those were damaged (validation errors). Each round
// starts from a fresh database, as the till's sales make it grow and its
// copies slow. Asserts nothing.
//
//   unlocked_copy_bench [rounds] [takes] [rows]   (default 20 rounds of 50 takes, 50 000 rows)

#include "common/Exception.h"

#include "backup/FirebirdTools.h"
#include "backup/LiveSnapshot.h"
#include "backup/WorkFolder.h"

#include "support/DatabaseWriter.h"
#include "support/FirebirdDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Tally
{
    int takes = 0;
    int kept = 0;
    int damaged = 0;
    int warningsOnly = 0;
    qint64 committed = 0;
    double largestMegabytes = 0;
    bool tillFailed = false;
};

void round(int takes, int rows, Tally &tally)
{
    QTemporaryDir work;
    const QString database = work.filePath(u"Data/SHOP.FDB"_s);
    const QString target = work.filePath(u"BackUp/BackUp.qivdb"_s);
    QDir().mkpath(work.filePath(u"BackUp"_s));
    FirebirdDatabase::create(database, rows);
    DatabaseWriter till(database, rows);
    const WorkFolder folder(work.filePath(u"BackUp/"_s), database);
    // No nbackup: the snapshot goes straight to the copy of a still file.
    LiveSnapshot snapshot(folder, database, {}, work.filePath(u"BackUp/BackupLock.txt"_s));
    const qint64 committedBefore = till.committed();
    for (int take = 0; take < takes; ++take) {
        ++tally.takes;
        try {
            snapshot.take(target);
        } catch (const Exception &) {
            continue;
        }
        ++tally.kept;
        const QString report = FirebirdDatabase::validation(target);
        if (FirebirdTools::validationFoundErrors(report))
            ++tally.damaged;
        else if (!report.trimmed().isEmpty())
            ++tally.warningsOnly;
    }
    tally.committed += till.committed() - committedBefore;
    tally.largestMegabytes
        = std::max(tally.largestMegabytes, static_cast<double>(QFileInfo(database).size()) / (1024.0 * 1024.0));
    tally.tillFailed = tally.tillFailed || !till.failures().isEmpty();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    const int takes = argc > 2 ? QByteArray(argv[2]).toInt() : 50;
    const int rows = argc > 3 ? QByteArray(argv[3]).toInt() : 50'000;
    Tally tally;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int r = 0; r < rounds; ++r) {
        std::printf("\rround %d of %d: %d takes, %d kept, %d damaged ...", r + 1, rounds, tally.takes, tally.kept,
                    tally.damaged);
        std::fflush(stdout);
        round(takes, rows, tally);
    }
    std::printf("\n\n%d rounds from %d rows, the database up to %.1f MB; the till committed %lld transactions in "
                "%.0f s%s\n",
                rounds, rows, tally.largestMegabytes, static_cast<long long>(tally.committed),
                elapsed.elapsed() / 1000.0, tally.tillFailed ? ", SOME FAILED" : ", none failed");
    std::printf("%d takes (up to %d copies each): %d kept a copy, %d of them damaged, %d with warnings only\n",
                tally.takes, LiveSnapshot::UnlockedAttempts, tally.kept, tally.damaged, tally.warningsOnly);
    return 0;
}
