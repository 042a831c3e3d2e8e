/*
 * Runs CompressFile on small generated files and examines the archives through SevenZipCli, not
 * through the binding's own reader. Prepare puts a copy of the library and a source file into the
 * test's own directory, so a later IsLoaded on that path concerns this test's copy. Besides the
 * content, the tests pin down what callers rely on: the output path is set on success and left
 * alone on cancelling, progress never runs backwards, and the library is unloaded afterwards.
 */
#include "backup/sevenzip/CompressFile.h"
#include "backup/sevenzip/OleError.h"
#include "backup/sevenzip/SevenZipCli.h"
#include "backup/sevenzip/SevenZipFixture.h"

#include "support/HostDirectory.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace SevenZipFixture;

namespace {

// Small inputs: LZMA at level 5 packs about 1 MB a second here.
constexpr qsizetype SampleSize = 200 * 1024;

// What goes into a run, not what comes out of it: the two paths to pass to CompressFile and the
// source's bytes to compare with the extracted ones.
struct Compressed
{
    QString library;
    QString source;
    QByteArray content;
};

// The result holds only paths into aDir, so aDir has to outlive its use.
Compressed Prepare(const HostDirectory &aDir, qsizetype aSize = SampleSize)
{
    Compressed prepared{CopyLibrary(aDir), aDir.filePath(u"data/SHOP.FDB"_s), SampleContent(aSize)};
    aDir.writeBytes(u"data/SHOP.FDB"_s, prepared.content);
    // Comes after the write, which would otherwise set the modification time to now.
    SetSampleTime(prepared.source);
    return prepared;
}

// Entry names as the archive must show them: UTF-16 throughout, a
// character beyond the BMP included (as two surrogates in the archive).
TEST(CompressFile, WritesOneLzmaEntryUnderTheGivenName)
{
    for (const QString &entryName : {u"SHOP_20240506.fdb"_s, u"翎舟超市_备份.fdb"_s, u"备份_😀𠀀.fdb"_s}) {
        const HostDirectory dir;
        const Compressed input = Prepare(dir);
        QString output;
        CompressFile(input.library, input.source, entryName, dir.path(), output);

        // The path is joined without a separator, so the folder passed in must already end with
        // one.
        EXPECT_EQ(output, dir.path() + entryName);
        QString report;
        EXPECT_TRUE(SevenZipCli::Test(output, report)) << report.toStdString();
        const QList<SevenZipCli::Entry> entries = SevenZipCli::List(output);
        ASSERT_EQ(entries.size(), 1) << entryName.toStdString();
        const SevenZipCli::Entry &entry = entries.first();
        EXPECT_EQ(entry.value(u"Path"_s), entryName);
        EXPECT_EQ(entry.value(u"Size"_s), QString::number(SampleSize));
        // Only the start is compared because the method's parameters follow the colon. The colon
        // also keeps LZMA2 from matching.
        EXPECT_TRUE(entry.value(u"Method"_s).startsWith(u"LZMA:"_s)) << entry.value(u"Method"_s).toStdString();
        EXPECT_EQ(entry.value(u"Modified"_s), QString::fromUtf16(SampleTimeText));
        EXPECT_EQ(entry.value(u"Attributes"_s), u"A"_s);
        // The creation time is compared only where one can be read for the source file.
        if (const std::optional<QString> created = CreationTimeText(input.source)) {
            EXPECT_EQ(entry.value(u"Created"_s), *created);
        }
        EXPECT_EQ(SevenZipCli::Extract(output), input.content);
    }
}

// The writer never shortens its output, so an old, longer archive must be
// emptied first or its tail would stay behind.
TEST(CompressFile, ReplacesAnExistingArchive)
{
    const HostDirectory dir;
    const Compressed input = Prepare(dir);
    QString fresh;
    CompressFile(input.library, input.source, u"fresh.fdb"_s, dir.path(), fresh);
    // At 512 KB the old file is longer than the 200 KB source, so a tail left behind would be
    // there to find.
    dir.writeBytes(u"SHOP.fdb"_s, QByteArray(512 * 1024, 'x'));

    QString output;
    CompressFile(input.library, input.source, u"SHOP.fdb"_s, dir.path(), output);
    QString report;
    EXPECT_TRUE(SevenZipCli::Test(output, report)) << report.toStdString();
    // Data behind the archive's end may be no more than a remark in the report, so its text is
    // searched as well as the result.
    EXPECT_FALSE(report.contains(u"data after the end"_s, Qt::CaseInsensitive)) << report.toStdString();
    EXPECT_EQ(SevenZipCli::Extract(output), input.content);
    // Same content, same length of name: same archive size.
    EXPECT_EQ(QFileInfo(output).size(), QFileInfo(fresh).size());
}

TEST(CompressFile, ReportsProgressUpToTheTotal)
{
    const HostDirectory dir;
    const Compressed input = Prepare(dir, 400 * 1024);
    // Calls are recorded first and judged after packing, so the callback itself does nothing but
    // agree to go on.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    QString output;
    CompressFile(input.library, input.source, u"SHOP.7z"_s, dir.path(), output,
                 [&calls](std::uint64_t done, std::uint64_t total) {
                     calls.emplace_back(done, total);
                     return true;
                 });
    ASSERT_FALSE(calls.empty());
    std::uint64_t previous = 0;
    // The total is the source's size from the first call on. Repeating a value of done is allowed,
    // going back is not.
    for (const auto &[done, total] : calls) {
        EXPECT_EQ(total, static_cast<std::uint64_t>(input.content.size()));
        EXPECT_GE(done, previous);
        EXPECT_LE(done, total);
        previous = done;
    }
    // The last call must report completion: 409600 of 409600 bytes for this input.
    EXPECT_EQ(calls.back().first, static_cast<std::uint64_t>(input.content.size()));
    QString report;
    EXPECT_TRUE(SevenZipCli::Test(output, report)) << report.toStdString();
}

TEST(CompressFile, StopsWhenProgressSaysSoAndLeavesNoArchive)
{
    const HostDirectory dir;
    const Compressed input = Prepare(dir);
    int calls = 0;
    // A marker value: it shows that a cancelled run does not touch the caller's output path.
    QString output = u"unchanged"_s;
    // The first call raises calls to 1, and 1 < 1 is false, so packing is told to stop at once.
    // The count still being 1 afterwards proves that the callback is not asked again after its
    // refusal.
    EXPECT_EQ(ExceptionMessage([&] {
                  CompressFile(input.library, input.source, u"SHOP.7z"_s, dir.path(), output,
                               [&calls](std::uint64_t, std::uint64_t) { return ++calls < 1; });
              }),
              SysErrorMessage(SevenZip::Result::Abort));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(dir.exists(u"SHOP.7z"_s));
    EXPECT_EQ(output, u"unchanged"_s);
    EXPECT_FALSE(IsLoaded(input.library));
}

// Whether a missing source is an error is the caller's decision; the
// binding itself writes a valid archive without entries.
TEST(CompressFile, MissingSourceGivesAnArchiveWithoutEntries)
{
    const HostDirectory dir;
    const QString library = CopyLibrary(dir);
    QString output;
    CompressFile(library, dir.filePath(u"missing.fdb"_s), u"SHOP.fdb"_s, dir.path(), output);
    // The output path is set even though nothing was packed, so a filled path alone does not prove
    // that there is data in the archive.
    EXPECT_EQ(output, dir.filePath(u"SHOP.fdb"_s));
    QString report;
    EXPECT_TRUE(SevenZipCli::Test(output, report)) << report.toStdString();
    EXPECT_TRUE(SevenZipCli::List(output).isEmpty());
}

TEST(CompressFile, NamesALibraryThatCannotServe)
{
    const HostDirectory dir;
    dir.writeBytes(u"data/SHOP.FDB"_s, SampleContent(1024));
    dir.writeUtf8(u"text/"_s + LibraryName, u"not a library\n"_s);
    // Three ways to fail: no file at that path, a file that is no library, and a real library of
    // another kind. The first two share a message, and each message names the file without its
    // folder.
    const struct
    {
        QString library;
        QString message;
    } cases[] = {
        {dir.filePath(LibraryName), u"Error loading library "_s + LibraryName},
        {dir.filePath(u"text/"_s + LibraryName), u"Error loading library "_s + LibraryName},
        {ForeignLibrary(), QFileInfo(ForeignLibrary()).fileName() + u" is not a 7z library"_s},
    };
    for (const auto &library : cases) {
        QString output;
        EXPECT_EQ(ExceptionMessage([&] {
                      CompressFile(library.library, dir.filePath(u"data/SHOP.FDB"_s), u"SHOP.7z"_s, dir.path(), output);
                  }),
                  library.message);
        // A refused library must not leave even an empty archive behind.
        EXPECT_FALSE(dir.exists(u"SHOP.7z"_s));
    }
}

// Handler released and library unloaded after success and after failure
// alike, so the next archive starts from a clean library.
TEST(CompressFile, UnloadsTheLibraryOnEveryWayOut)
{
    const HostDirectory dir;
    const Compressed input = Prepare(dir);
    QString output;
    CompressFile(input.library, input.source, u"first.fdb"_s, dir.path(), output);
    EXPECT_FALSE(IsLoaded(input.library));

    // The output folder does not exist, so this run fails at creating the archive. The message
    // carries the full path and the system's reason.
    EXPECT_EQ(ExceptionMessage([&] {
                  CompressFile(input.library, input.source, u"SHOP.fdb"_s, dir.filePath(u"missing/"_s), output);
              }),
              u"Cannot create file \"%1\". %2"_s.arg(dir.filePath(u"missing/SHOP.fdb"_s),
                                                     SysErrorMessage(MissingFolderResult)));
    EXPECT_FALSE(IsLoaded(input.library));

    // The same copy is used once more after the failure, and extracting the content proves that it
    // still works.
    CompressFile(input.library, input.source, u"second.fdb"_s, dir.path(), output);
    EXPECT_FALSE(IsLoaded(input.library));
    EXPECT_EQ(SevenZipCli::Extract(dir.filePath(u"second.fdb"_s)), input.content);
}

} // namespace
