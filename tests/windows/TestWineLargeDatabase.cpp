// A database larger than 4 GiB through the 32-bit upload job: copied,
// checked and backed up with the Firebird tools' stand-ins, packed and
// read back with the 7z.dll built here, and stored by the Linux stand-in
// service. A size or an offset cut to 32 bits anywhere on the way loses
// the bytes past 4 GiB, or the size's high part, which the checks here
// see. The database is sparse (zeros but for a few marked places); the
// job's copies are not, so a run writes some 9 GB under the temporary
// folder and removes them.
#include "common/TQivSystem.h"
#include "platform/WorkstationId.h"

#include "settings/ProgramState.h"

#include "service/TClientRuleClient.h"
#include "service/TConnectionModule.h"

#include "backup/SplitFileName.h"
#include "backup/UploadJob.h"
#include "backup/UploadState.h"
#include "backup/sevenzip/T7zInArchive.h"

#include "support/FakeProgramControl.h"
#include "support/HostDirectory.h"
#include "support/RecordingJobView.h"
#include "support/RecordingMessageBox.h"
#include "windows/LinuxStandin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Gibibyte = qint64{1} << 30;
constexpr qint64 DatabaseSize = 4 * Gibibyte + 1024 * 1024 + 7;
// The database, the job's copy, gbak's backup, with room to spare.
constexpr qint64 SpaceNeeded = 12 * Gibibyte;

// The places that are not zero: the first page, both sides of the 4 GiB
// line, past it where only a 64-bit offset reaches, and the very end.
const std::vector<std::pair<qint64, QByteArray>> &marks()
{
    static const std::vector<std::pair<qint64, QByteArray>> marked = {
        {0, "FIRST PAGE of SHOP.FDB"},
        {4 * Gibibyte - 5, "ACROSS 4 GiB"},
        {4 * Gibibyte + 123457, "PAST 4 GiB"},
        {DatabaseSize - 9, "LAST BYTE"},
    };
    return marked;
}

// Zeros but for the marks, holes in between: no disk is taken for them.
void writeSparse(const QString &fileName)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << fileName.toStdString();
    ASSERT_TRUE(file.resize(DatabaseSize));
    for (const auto &[offset, bytes] : marks()) {
        ASSERT_TRUE(file.seek(offset));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
}

// The decoded entry, piece by piece: the marks where they belong and
// zeros everywhere else (the marks hold no zero byte).
class EntryCheck
{
public:
    void take(const QByteArray &piece)
    {
        qsizetype marked = 0;
        for (const auto &[start, bytes] : marks()) {
            const qint64 from = std::max(start, m_at);
            const qint64 to = std::min(start + bytes.size(), m_at + piece.size());
            if (from >= to)
                continue;
            const auto length = static_cast<qsizetype>(to - from);
            marked += length;
            if (piece.mid(static_cast<qsizetype>(from - m_at), length)
                != bytes.mid(static_cast<qsizetype>(from - start), length))
                ADD_FAILURE() << "the mark at " << start << " differs at " << from;
        }
        const auto nonZero = std::count_if(piece.cbegin(), piece.cend(), [](char c) { return c != '\0'; });
        if (nonZero != marked)
            ADD_FAILURE() << (nonZero - marked) << " bytes other than the marks are not zero in " << piece.size()
                          << " bytes at " << m_at;
        m_at += piece.size();
    }
    qint64 size() const { return m_at; }

private:
    qint64 m_at = 0;
};

TEST(WineLargeDatabase, UploadsADatabaseLargerThan4GiBWhole)
{
    ASSERT_FALSE(LinuxStandin::address().isEmpty()) << "run through scripts/windows --test";
    HostDirectory dir;
    const qint64 available = QStorageInfo(dir.path()).bytesAvailable();
    if (available < SpaceNeeded)
        GTEST_SKIP() << "needs " << SpaceNeeded / Gibibyte << " GiB free under " << dir.path().toStdString() << ", has "
                     << available / Gibibyte << " GiB";
    QDir().mkpath(dir.filePath(u"Data"_s));
    writeSparse(dir.filePath(u"Data/SHOP.FDB"_s));
    ASSERT_EQ(QFileInfo(dir.filePath(u"Data/SHOP.FDB"_s)).size(), DatabaseSize);
    dir.writeAnsi(u"System.ini"_s, u"[DataBase]\r\nFile=Data\\SHOP.FDB\r\n"_s);
    dir.writeUtf8(u"zlkw.ini"_s, u"[Server]\nServer="_s + LinuxStandin::address() + u'\n');
    const QString library = dir.filePath(u"7z.dll"_s);
    QFile::copy(QCoreApplication::applicationDirPath() + u"/7z.dll"_s, library);

    ProgramState programState;
    programState.AppPath = dir.path();
    programState.LocalDataBaseFile = QDir::toNativeSeparators(dir.filePath(u"Data/SHOP.FDB"_s));
    UploadState state;
    state.BackDir = dir.filePath(u"BackUp/"_s);
    QDir().mkpath(state.BackDir);
    state.objectNames = SplitFileName(programState.LocalDataBaseFile);
    state.IsCheckDataBase = true;
    QDir().mkpath(dir.filePath(u"Firebird"_s));
    for (const QString &tool : {u"gfix.exe"_s, u"gbak.exe"_s})
        QFile::copy(QCoreApplication::applicationDirPath() + u'/' + tool, dir.filePath(u"Firebird/"_s + tool));
    state.Gfix = dir.filePath(u"Firebird/gfix.exe"_s);
    state.Gbak = dir.filePath(u"Firebird/gbak.exe"_s);
    // The tools' stand-ins tell the size of the job's copy they were given.
    qputenv("ZLKW_STANDIN_WATCH", (state.BackDir + u"BackUp.qivdb"_s).toLocal8Bit());

    RecordingJobView view;
    RecordingMessageBox messages;
    FakeProgramControl program;
    TConnectionModule module{messages, dir.programFile()};
    state.LoginName = u"large"_s;
    module.ReConnectDataBase();
    QString message;
    QDateTime date;
    ASSERT_TRUE(TClientRuleClient(module.ServiceConnection())
                    .CheckUser(state.LoginName, TQivSystem().PowerEncry(u"demo123large"_s, u"quilt"_s),
                               WorkstationId::current(), message, programState.SignInStatus, date));

    const bool uploaded = UploadJob({state, view, messages, program, module, programState, dir.programFile()})
                              .RunUpload(UploadJob::ManualType);
    qunsetenv("ZLKW_STANDIN_WATCH");
    EXPECT_TRUE(uploaded);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(QDir(state.BackDir).entryList(QDir::Files).isEmpty());
    QFile calls(dir.filePath(u"Firebird/tool-calls.txt"_s));
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(calls.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QString whole = u" [watched: "_s + QString::number(DatabaseSize) + u']';
    EXPECT_TRUE(lines[0].startsWith(u"gfix -v -full "_s) && lines[0].endsWith(whole)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"gbak -backup "_s) && lines[1].endsWith(whole)) << lines[1].toStdString();

    const QStringList stored = LinuxStandin::storedArchives(u"large"_s);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_TRUE(stored.last().endsWith(u" SHOP.gbk.7z"_s)) << stored.last().toStdString();
    const QString archive = LinuxStandin::archivePath(u"large"_s, stored.last());

    // The stored archive (of gbak's backup, its stand-in's copy of the
    // job's), read back with the 32-bit library: its entry declares the
    // whole size and decodes to the database's bytes.
    {
        T7zInArchive reader(library, SevenZip::Format7zClassId);
        reader.OpenFile(archive);
        ASSERT_EQ(reader.NumberOfItems(), 1u);
        EXPECT_EQ(reader.ItemSize(0), static_cast<std::uint64_t>(DatabaseSize));
        EntryCheck check;
        EXPECT_EQ(reader.ExtractItem(0, [&check](const QByteArray &piece) { check.take(piece); }, {}),
                  static_cast<std::uint64_t>(DatabaseSize));
        EXPECT_EQ(check.size(), DatabaseSize);
    }

    // For 7zz on the Linux side: the archive, and what its entry must be
    // as a sparse file (no disk taken for its zeros).
    const QString output = LinuxStandin::outputDirectory() + u"/large"_s;
    QDir().mkpath(output);
    QFile::remove(output + u"/SHOP.7z"_s);
    ASSERT_TRUE(QFile::copy(archive, output + u"/SHOP.7z"_s));
    writeSparse(output + u"/SHOP.expected"_s);
}

} // namespace
