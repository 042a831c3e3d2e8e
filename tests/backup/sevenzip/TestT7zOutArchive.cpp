/*
 * Drives T7zOutArchive directly, in the order its callers need: construct it with a library and a
 * format, add files, set properties and a progress callback, then call SaveToFile. Adding only
 * records items, and property mistakes surface as exceptions from SaveToFile. The tests read
 * finished archives through SevenZipCli and check that failed runs leave neither an archive nor a
 * loaded library.
 */
#include "common/Exception.h"

#include "backup/sevenzip/OleError.h"
#include "backup/sevenzip/SevenZipCli.h"
#include "backup/sevenzip/SevenZipFixture.h"
#include "backup/sevenzip/T7zOutArchive.h"

#include "support/HostDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace SevenZipFixture;

namespace {

constexpr qsizetype SampleSize = 300 * 1024;

using Properties = std::vector<std::pair<QString, T7zPropertyValue>>;

// Writes the sample before setting its time, since writing would change the time again, and
// returns the path for AddFile.
QString Source(const HostDirectory &aDir, qsizetype aSize = SampleSize)
{
    aDir.writeBytes(u"data/SHOP.FDB"_s, SampleContent(aSize));
    SetSampleTime(aDir.filePath(u"data/SHOP.FDB"_s));
    return aDir.filePath(u"data/SHOP.FDB"_s);
}

// Gives an empty entry unless there is exactly one, so a wrong count shows up as failed
// comparisons and not as access to a missing element.
SevenZipCli::Entry OnlyEntry(const QString &aArchive)
{
    const QList<SevenZipCli::Entry> entries = SevenZipCli::List(aArchive);
    return entries.size() == 1 ? entries.first() : SevenZipCli::Entry();
}

TEST(T7zOutArchive, DescribesAddedFilesAndSkipsWhatIsNoFile)
{
    const HostDirectory dir;
    const QString library = CopyLibrary(dir);
    const QString source = Source(dir, 1234);
    dir.writeBytes(u"data/readonly.fdb"_s, "r");
    QFile::setPermissions(dir.filePath(u"data/readonly.fdb"_s), QFile::ReadOwner | QFile::ReadGroup);

    T7zOutArchive archive(library, SevenZip::Format7zClassId);
    // Backslashes in the entry name are stored as forward slashes, as the check of path below
    // shows.
    archive.AddFile(source, u"backup\\2024\\SHOP.FDB"_s);
    archive.AddFile(dir.filePath(u"data/readonly.fdb"_s), u"readonly.fdb"_s);
    // A missing file and a folder are passed over without an exception: four calls, two items.
    archive.AddFile(dir.filePath(u"data/missing.fdb"_s), u"missing.fdb"_s);
    archive.AddFile(dir.filePath(u"data"_s), u"data"_s);

    // Stops the test on a wrong count, because the lines below index into the items.
    ASSERT_EQ(archive.Items().size(), 2u);
    const T7zBatchItem &item = archive.Items()[0];
    EXPECT_EQ(item.sourceFile, source);
    EXPECT_EQ(item.path, u"backup/2024/SHOP.FDB"_s);
    EXPECT_EQ(item.size, 1234u);
    EXPECT_EQ(item.attributes, SevenZip::FileAttributeArchive);
    EXPECT_EQ(item.lastWriteTime, SampleFileTime);
    EXPECT_FALSE(item.isDir);
    EXPECT_FALSE(item.isAnti);
    // The flag comes from the file's permissions, which leave nobody the right to write.
    EXPECT_EQ(archive.Items()[1].attributes, SevenZip::FileAttributeArchive | SevenZip::FileAttributeReadOnly);
}

// Each SetProperties call starts from the handler's defaults, so only
// properties passed together take effect together: a method with its
// dictionary, the level and the creation time ("tc", added unless set).
TEST(T7zOutArchive, PassesAllPropertiesTogether)
{
    const struct
    {
        const char *what;
        // A list of pairs, not a map: "later value wins" needs the same name twice and in order.
        Properties properties;
        QString method;
        bool created;
    } cases[] = {
        {"level and method", {{u"X"_s, 5u}, {u"0"_s, u"LZMA"_s}}, u"LZMA:"_s, true},
        {"later value wins", {{u"0"_s, u"LZMA2"_s}, {u"x"_s, 9u}, {u"0"_s, u"LZMA:d=18"_s}}, u"LZMA:18"_s, true},
        {"creation time declined", {{u"0"_s, u"LZMA"_s}, {u"TC"_s, false}}, u"LZMA:"_s, false},
        {"handler defaults", {}, u"LZMA2:"_s, true},
    };
    for (const auto &test : cases) {
        const HostDirectory dir;
        const QString source = Source(dir);
        {
            // The inner block destroys the writer before the archive is listed.
            T7zOutArchive archive(CopyLibrary(dir), SevenZip::Format7zClassId);
            archive.AddFile(source, u"SHOP.FDB"_s);
            for (const auto &[name, value] : test.properties)
                archive.SetProperty(name, value);
            archive.SaveToFile(dir.filePath(u"SHOP.7z"_s));
        }
        const SevenZipCli::Entry entry = OnlyEntry(dir.filePath(u"SHOP.7z"_s));
        EXPECT_TRUE(entry.value(u"Method"_s).startsWith(test.method))
            << test.what << ": " << entry.value(u"Method"_s).toStdString();
        // Without a creation time on the source there is nothing to store, so the check applies
        // only where one can be read.
        if (CreationTimeText(source)) {
            EXPECT_EQ(entry.contains(u"Created"_s), test.created) << test.what;
        }
        EXPECT_EQ(entry.value(u"Modified"_s), QString::fromUtf16(SampleTimeText)) << test.what;
    }
}

TEST(T7zOutArchive, StoresTheReadOnlyFlag)
{
    const HostDirectory dir;
    const QString source = Source(dir, 4096);
    QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    {
        T7zOutArchive archive(CopyLibrary(dir), SevenZip::Format7zClassId);
        archive.AddFile(source, u"SHOP.FDB"_s);
        archive.SaveToFile(dir.filePath(u"SHOP.7z"_s));
    }
    // The read-only flag is added to the archive flag and does not replace it.
    EXPECT_EQ(OnlyEntry(dir.filePath(u"SHOP.7z"_s)).value(u"Attributes"_s), u"RA"_s);
}

// Whatever goes wrong, no archive is left behind: the library is told the
// properties before the file is created, and a file it has started is
// deleted.
TEST(T7zOutArchive, FailsWithTheReasonAndLeavesNoFile)
{
    // The level case differs from a valid one only in type: the number 5 is accepted elsewhere in
    // these tests, the text "5" is not.
    const struct
    {
        const char *what;
        Properties properties;
        bool removeSource;
        SevenZip::HRESULT failure;
    } cases[] = {
        {"unknown property", {{u"zzz"_s, 1u}}, false, SevenZip::Result::InvalidArgument},
        {"level as text", {{u"X"_s, u"5"_s}}, false, SevenZip::Result::InvalidArgument},
        {"unknown method", {{u"0"_s, u"BOGUS"_s}}, false, SevenZip::Result::InvalidArgument},
        {"source gone before writing", {{u"0"_s, u"LZMA"_s}}, true, MissingFileResult},
    };
    for (const auto &test : cases) {
        const HostDirectory dir;
        const QString source = Source(dir, 4096);
        const QString library = CopyLibrary(dir);
        {
            T7zOutArchive archive(library, SevenZip::Format7zClassId);
            archive.AddFile(source, u"SHOP.FDB"_s);
            for (const auto &[name, value] : test.properties)
                archive.SetProperty(name, value);
            // The file goes after AddFile has accepted it, so the failure can only come up in
            // SaveToFile, when its content is needed.
            if (test.removeSource)
                QFile::remove(source);
            EXPECT_EQ(ExceptionMessage([&] { archive.SaveToFile(dir.filePath(u"SHOP.7z"_s)); }),
                      SysErrorMessage(test.failure))
                << test.what;
            // Checked while the writer still exists: the file must be gone when SaveToFile
            // returns, not only after destruction.
            EXPECT_FALSE(dir.exists(u"SHOP.7z"_s)) << test.what;
        }
        // Checked outside the block, because the writer keeps the library loaded for as long as it
        // lives.
        EXPECT_FALSE(IsLoaded(library)) << test.what;
    }
}

TEST(T7zOutArchive, AProgressCallbackExceptionCancelsAndPassesThrough)
{
    const HostDirectory dir;
    const QString source = Source(dir);
    T7zOutArchive archive(CopyLibrary(dir), SevenZip::Format7zClassId);
    archive.AddFile(source, u"SHOP.FDB"_s);
    // The callback's own message must come out of SaveToFile unchanged, not the general text for
    // an aborted operation.
    archive.SetProgressCallback([](std::uint64_t, std::uint64_t) -> bool { throw Exception(u"用户取消"_s); });
    EXPECT_EQ(ExceptionMessage([&] { archive.SaveToFile(dir.filePath(u"SHOP.7z"_s)); }), u"用户取消"_s);
    EXPECT_FALSE(dir.exists(u"SHOP.7z"_s));
}

TEST(T7zOutArchive, RefusesAClassTheLibraryDoesNotHave)
{
    const HostDirectory dir;
    const QString library = CopyLibrary(dir);
    // Format id 0x0F: no handler has it.
    const SevenZip::GUID noFormat = {0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, 0x0F, 0x00, 0x00}};
    EXPECT_EQ(ExceptionMessage([&] { T7zOutArchive archive(library, noFormat); }),
              SysErrorMessage(SevenZip::Result::ClassNotAvailable));
    // The constructor threw, so the writer's destructor never runs; the library must be released
    // all the same.
    EXPECT_FALSE(IsLoaded(library));
}

} // namespace
