// The snapshot's copy where no server takes the backup lock, of a database
// that a till writes through the embedded engine without pause (the
// program opens the file itself): every take through LiveSnapshot, each
// copy it keeps then validated with gfix -v -full -n. Prints how many takes
// kept a copy, and how many of those were damaged (validation errors).
// Asserts nothing.
//
//   unlocked_copy_bench [takes] [rows]   (default 500 takes, 50 000 rows)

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

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int takes = argc > 1 ? QByteArray(argv[1]).toInt() : 500;
    const int rows = argc > 2 ? QByteArray(argv[2]).toInt() : 50'000;
    QTemporaryDir work;
    const QString database = work.filePath(u"Data/SHOP.FDB"_s);
    const QString target = work.filePath(u"BackUp/BackUp.qivdb"_s);
    QDir().mkpath(work.filePath(u"BackUp"_s));
    std::printf("generating a shop database of %d rows ...\n", rows);
    std::fflush(stdout);
    FirebirdDatabase::create(database, rows);
    DatabaseWriter till(database, rows);
    const WorkFolder folder(work.filePath(u"BackUp/"_s), database);
    // No nbackup: the snapshot goes straight to the copy of a still file.
    LiveSnapshot snapshot(folder, database, {}, work.filePath(u"BackUp/BackupLock.txt"_s));

    int kept = 0;
    int damaged = 0;
    int warningsOnly = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 committedBefore = till.committed();
    for (int take = 0; take < takes; ++take) {
        std::printf("\rtake %d of %d: %d kept, %d damaged ...", take + 1, takes, kept, damaged);
        std::fflush(stdout);
        try {
            snapshot.take(target);
        } catch (const Exception &) {
            continue;
        }
        ++kept;
        const QString report = FirebirdDatabase::validation(target);
        if (FirebirdTools::validationFoundErrors(report))
            ++damaged;
        else if (!report.trimmed().isEmpty())
            ++warningsOnly;
    }
    std::printf("\n\ndatabase %.1f MB, the till committed %lld transactions in %.0f s%s\n",
                static_cast<double>(QFileInfo(database).size()) / (1024.0 * 1024.0),
                static_cast<long long>(till.committed() - committedBefore), elapsed.elapsed() / 1000.0,
                till.failures().isEmpty() ? ", none failed" : ", SOME FAILED");
    std::printf("%d takes (up to %d copies each): %d kept a copy, %d of them damaged, %d with warnings only\n", takes,
                LiveSnapshot::UnlockedAttempts, kept, damaged, warningsOnly);
    return 0;
}
