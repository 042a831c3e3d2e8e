/*
 * Packs a sample file into a 7z archive, then checks that CheckArchive accepts it untouched and
 * refuses it once it is damaged or compared with a wrong name or size. The fixture builds the
 * library copy, the input and the archive anew for each test. Damage cases alter or replace the
 * archive on disk, and the refusal is read from the exception's text. One test also reads the
 * entry straight through T7zInArchive to compare its bytes.
 */
#include "backup/sevenzip/CheckArchive.h"
#include "backup/sevenzip/CompressFile.h"
#include "backup/sevenzip/SevenZipFixture.h"
#include "backup/sevenzip/T7zInArchive.h"

#include "support/HostDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace Qt::StringLiterals;
using namespace SevenZipFixture;

namespace {

constexpr qsizetype SampleSize = 300 * 1024;
const QString EntryName = u"翎舟超市_20261213.gbk"_s;

// An archive packed by the binding from a sample database file.
class CheckArchiveTest : public ::testing::Test
{
public:
    CheckArchiveTest()
        : library(CopyLibrary(dir))
        , content(SampleContent(SampleSize))
    {
        dir.writeBytes(u"data/SHOP.gbk"_s, content);
        dir.writeBytes(u"BackUp/.keep"_s, {});
        CompressFile(library, dir.filePath(u"data/SHOP.gbk"_s), EntryName, dir.filePath(u"BackUp/"_s), archive);
    }

    void rewrite(const std::function<void(QByteArray &)> &change) const
    {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        change(bytes);
        // readAll leaves the position at the end. Emptying the file keeps a shorter result, such
        // as the halved archive, from leaving old bytes behind it; without the seek the write
        // would start at the old end instead of byte 0.
        file.resize(0);
        file.seek(0);
        file.write(bytes);
    }

    // dir must stay declared before library: members are initialised in declaration order, and
    // CopyLibrary(dir) needs it built. They are public because the damage lambdas reach them
    // through a CheckArchiveTest reference, which a derived test could not do with protected
    // members.
    HostDirectory dir;
    QString library;
    QByteArray content;
    QString archive;
};

TEST_F(CheckArchiveTest, ReadsBackTheEntryJustPacked)
{
    EXPECT_NO_THROW(CheckArchive(library, archive, EntryName, SampleSize));

    T7zInArchive reader(library, SevenZip::Format7zClassId);
    reader.OpenFile(archive);
    ASSERT_EQ(reader.NumberOfItems(), 1U);
    EXPECT_EQ(reader.ItemPath(0), EntryName);
    EXPECT_EQ(reader.ItemSize(0), static_cast<std::uint64_t>(SampleSize));
    QByteArray decoded;
    const std::thread::id caller = std::this_thread::get_id();
    std::uint64_t lastDone = 0;
    bool elsewhere = false;
    const std::uint64_t bytes = reader.ExtractItem(
        0, [&](const QByteArray &piece) { decoded.append(piece); },
        [&](std::uint64_t done, std::uint64_t) {
            lastDone = done;
            // Stays true once set, so a single report from another thread fails the test.
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            return true;
        });
    EXPECT_EQ(bytes, static_cast<std::uint64_t>(SampleSize));
    EXPECT_TRUE(decoded == content);
    EXPECT_GT(lastDone, 0U);
    // The job's window is kept alive from the progress callback.
    EXPECT_FALSE(elsewhere) << "progress reported from another thread";
}

// Each damage is named for what it is; none passes as a good archive.
TEST_F(CheckArchiveTest, RefusesDamagedArchivesWithTheirReason)
{
    struct Case
    {
        const char *name;
        std::function<void(CheckArchiveTest &)> damage;
        QStringList reasons; // any one of them
        // 307200 bytes unless a case says otherwise; the size case expects 307201 of an intact
        // archive.
        std::uint64_t expectedSize = SampleSize;
        QString entryName = EntryName;
    };
    const Case cases[] = {
        {"a flipped byte in the packed data",
         [](CheckArchiveTest &t) { t.rewrite([](QByteArray &bytes) { bytes[32 + 1000] = ~bytes[32 + 1000]; }); },
         {u"压缩文件校验失败（CRC 错误）"_s, u"压缩文件的数据已损坏"_s}},
        {"cut off",
         [](CheckArchiveTest &t) { t.rewrite([](QByteArray &bytes) { bytes.truncate(bytes.size() / 2); }); },
         {u"不是有效的 7z 压缩文件"_s, u"压缩文件不完整"_s}},
        {"no entries",
         [](CheckArchiveTest &t) {
             // data/missing.gbk is never written, so there is nothing to pack; the case relies on
             // CompressFile returning normally and leaving an archive without entries.
             QFile::remove(t.archive);
             CompressFile(t.library, t.dir.filePath(u"data/missing.gbk"_s), EntryName, t.dir.filePath(u"BackUp/"_s),
                          t.archive);
         },
         {u"压缩文件中没有数据文件"_s}},
        {"not a 7z archive",
         [](CheckArchiveTest &t) { t.rewrite([](QByteArray &bytes) { bytes.fill('x'); }); },
         {u"不是有效的 7z 压缩文件"_s}},
        {"a size other than the packed file's", [](CheckArchiveTest &) {}, {u"解压后的大小"_s}, SampleSize + 1},
        {"another entry", [](CheckArchiveTest &) {}, {u"不符"_s}, SampleSize, u"other.gbk"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh archive, so the damage of the one before does not carry
        // over.
        QFile::remove(archive);
        CompressFile(library, dir.filePath(u"data/SHOP.gbk"_s), EntryName, dir.filePath(u"BackUp/"_s), archive);
        c.damage(*this);
        // If nothing is thrown the message is "(no exception)", which contains none of the
        // reasons, so an accepted archive fails the case.
        const QString message = ExceptionMessage([&] { CheckArchive(library, archive, c.entryName, c.expectedSize); });
        EXPECT_TRUE(std::any_of(c.reasons.begin(), c.reasons.end(), [&](const QString &reason) {
            return message.contains(reason);
        })) << message.toStdString();
    }
}

TEST_F(CheckArchiveTest, StopsWhenCancelled)
{
    const QString message = ExceptionMessage([&] {
        CheckArchive(library, archive, EntryName, SampleSize, [](std::uint64_t, std::uint64_t) { return false; });
    });
    EXPECT_FALSE(message.isEmpty());
}

} // namespace
