// How fast this build packs a file the way the upload job does (one LZMA
// entry at level 5 through 7z.dll), and how much memory the process needs
// for it: the figures that choose between the 32-bit and the 64-bit
// programs (scripts/windows-pack-bench runs both on the same file).
//
//   pack_bench FILE WORK_DIR [RUNS]
//
// Prints the best of RUNS (default 3) in seconds and MB/s of input, and the
// peak working set and committed memory of the process.
#include "common/Exception.h"

#include "backup/sevenzip/CompressFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: pack_bench FILE WORK_DIR [RUNS]\n");
        return 2;
    }
    const QString source = arguments[1];
    const QString work = QDir(arguments[2]).absolutePath() + u'/';
    const int runs = arguments.size() > 3 ? arguments[3].toInt() : 3;
    const QString library = QCoreApplication::applicationDirPath() + u"/7z.dll"_s;
    const double megabytes = static_cast<double>(QFileInfo(source).size()) / (1024.0 * 1024.0);
    double best = 1e30;
    qint64 archiveSize = 0;
    for (int run = 0; run < runs; ++run) {
        QString archive;
        QElapsedTimer elapsed;
        elapsed.start();
        try {
            CompressFile(library, source, QFileInfo(source).fileName(), work, archive);
        } catch (const Exception &error) {
            std::fprintf(stderr, "packing failed: %s\n", qPrintable(error.message()));
            return 1;
        }
        best = std::min(best, static_cast<double>(elapsed.nsecsElapsed()) / 1e9);
        archiveSize = QFileInfo(archive).size();
        QFile::remove(archive);
    }
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);
    std::printf("pointer bits       %d\n", static_cast<int>(sizeof(void *) * 8));
    std::printf("input              %.1f MB\n", megabytes);
    std::printf("archive            %.1f MB\n", static_cast<double>(archiveSize) / (1024.0 * 1024.0));
    std::printf("best of %d          %.2f s  %.1f MB/s\n", runs, best, megabytes / best);
    std::printf("peak working set   %.1f MB\n", static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0));
    std::printf("peak committed     %.1f MB\n", static_cast<double>(memory.PeakPagefileUsage) / (1024.0 * 1024.0));
    return 0;
}
