// The stamp the snapshot compares before and after it copies a database
// that nothing holds still: each way a writer can leave a file must give
// another stamp, also where the cheap signs (size, a time to the second or
// to the millisecond) stay as they were, and ends the file's rest.
#include "platform/FileStamp.h"

#include "support/HostDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Page(8192, 'a');

// Gives the file the modification time a stamp shows, to the last unit the
// file system keeps: QFile::setFileTime would round it to milliseconds.
void setModified(const QString &path, qint64 modified)
{
#ifdef _WIN32
    const HANDLE file = ::CreateFileW(path.toStdWString().c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME time{static_cast<DWORD>(modified), static_cast<DWORD>(static_cast<quint64>(modified) >> 32)};
    EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &time));
    ::CloseHandle(file);
#else
    const timespec times[2] = {{0, UTIME_OMIT}, {modified / 1'000'000'000, modified % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
#endif
}

void overwrite(const QString &path, const QByteArray &bytes, qint64 at = 0)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(FileStamp, StaysTheSameAndRestsForAFileLeftAlone)
{
    const HostDirectory dir;
    dir.writeBytes(u"SHOP.FDB"_s, Page + Page);
    const std::optional<FileStamp> first = FileStamp::of(dir.filePath(u"SHOP.FDB"_s));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 2 * Page.size());
    QFile read(dir.filePath(u"SHOP.FDB"_s));
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll().size(), 2 * Page.size());
    EXPECT_EQ(FileStamp::of(dir.filePath(u"SHOP.FDB"_s)), first);
    // Just written: the rest is waited for, from the change on.
    EXPECT_TRUE(FileStamp::restsAt(dir.filePath(u"SHOP.FDB"_s), *first, std::chrono::milliseconds(200)));
    EXPECT_EQ(FileStamp::of(dir.filePath(u"GONE.FDB"_s)), std::nullopt);
}

struct Change
{
    const char *name;
    // What the writer does to the file, given the stamp taken before.
    std::function<void(const HostDirectory &, const FileStamp &)> write;
    // The part of the stamp that must tell it.
    quint64 (*tells)(const FileStamp &);
};

void PrintTo(const Change &c, std::ostream *out)
{
    *out << c.name;
}

class FileStampChange : public ::testing::TestWithParam<Change>
{
};

// Each change right after the stamp that sees the file fresh from being
// written: where the file system stamps times by a coarse clock, it lands
// in the same tick unless the stamp waited for the tick to pass.
TEST_P(FileStampChange, GivesAnotherStamp)
{
    const HostDirectory dir;
    dir.writeBytes(u"SHOP.FDB"_s, Page + Page);
    const std::optional<FileStamp> before = FileStamp::of(dir.filePath(u"SHOP.FDB"_s));
    ASSERT_TRUE(before);
    GetParam().write(dir, *before);
    const std::optional<FileStamp> after = FileStamp::of(dir.filePath(u"SHOP.FDB"_s));
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_NE(GetParam().tells(*after), GetParam().tells(*before));
    // A rest of a minute: the change ends the wait at once.
    EXPECT_FALSE(FileStamp::restsAt(dir.filePath(u"SHOP.FDB"_s), *before, std::chrono::minutes(1)));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, FileStampChange,
    ::testing::Values(Change{"a_page_rewritten_at_once",
                             [](const HostDirectory &dir, const FileStamp &) {
                                 overwrite(dir.filePath(u"SHOP.FDB"_s), QByteArray(Page.size(), 'b'), Page.size());
                             },
                             [](const FileStamp &stamp) -> quint64 { return stamp.modified; }},
                      // A copy tool or a restore that keeps the time: the change time moves all the same.
                      Change{"a_page_rewritten_and_the_time_set_back",
                             [](const HostDirectory &dir, const FileStamp &before) {
                                 overwrite(dir.filePath(u"SHOP.FDB"_s), QByteArray(Page.size(), 'b'));
                                 setModified(dir.filePath(u"SHOP.FDB"_s), before.modified);
                                 ASSERT_EQ(FileStamp::of(dir.filePath(u"SHOP.FDB"_s)).value().modified,
                                           before.modified);
                             },
                             [](const FileStamp &stamp) -> quint64 { return stamp.changed; }},
                      Change{"grown_by_a_page",
                             [](const HostDirectory &dir, const FileStamp &) {
                                 overwrite(dir.filePath(u"SHOP.FDB"_s), Page, 2 * Page.size());
                             },
                             [](const FileStamp &stamp) -> quint64 { return stamp.size; }},
                      // Another file of the same size and time put in its place, as a
                      // restore that writes beside the database and renames does.
                      Change{"replaced_by_a_file_renamed_over_it",
                             [](const HostDirectory &dir, const FileStamp &before) {
                                 dir.writeBytes(u"SHOP.FDB.new"_s, QByteArray(2 * Page.size(), 'c'));
                                 setModified(dir.filePath(u"SHOP.FDB.new"_s), before.modified);
                                 std::filesystem::rename(dir.filePath(u"SHOP.FDB.new"_s).toStdU16String(),
                                                         dir.filePath(u"SHOP.FDB"_s).toStdU16String());
                             },
                             [](const FileStamp &stamp) -> quint64 { return stamp.file; }}),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
