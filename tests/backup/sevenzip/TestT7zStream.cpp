/*
 * Exercises a file stream handed to the 7-Zip library through COM-style interfaces, against real
 * files in a directory made for each test. Open yields a stream that holds read access and reports
 * failure as an HRESULT, while Create yields one that holds write access and throws. The tests
 * follow a stream through reading, seeking, writing, interface queries and its last release, and
 * compare bytes, positions and result codes. AccessHeldTo shows from outside whether the file is
 * open, and in which direction.
 */
#include "common/Exception.h"

#include "backup/sevenzip/OleError.h"
#include "backup/sevenzip/SevenZipFixture.h"
#include "backup/sevenzip/T7zStream.h"

#include "support/HostDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace SevenZip;
using namespace SevenZipFixture;

namespace {

template<typename I>
ComPtr<I> Query(const ComPtr<T7zStream> &stream, HRESULT &result)
{
    // The pointer is returned by value, so the reference it holds lasts only for the statement
    // that tests it.
    return stream.query<I>(result);
}

TEST(T7zStream, ReadsAFileOpenedForReadingOnly)
{
    const HostDirectory dir;
    dir.writeBytes(u"in.bin"_s, "0123456789");
    ComPtr<T7zStream> stream;
    // ASSERT rather than EXPECT, since the lines below dereference the stream.
    ASSERT_EQ(T7zStream::Open(dir.filePath(u"in.bin"_s), stream), Result::Ok);
    EXPECT_EQ(AccessHeldTo(dir.filePath(u"in.bin"_s)), HeldAccess::Read);

    UInt64 size = 0;
    EXPECT_EQ(stream->GetSize(&size), Result::Ok);
    EXPECT_EQ(size, 10u);
    char buffer[16] = {};
    UInt32 processed = 0;
    EXPECT_EQ(stream->Read(buffer, 4, &processed), Result::Ok);
    EXPECT_EQ(QByteArray(buffer, processed), "0123");
    // Asks for 16 bytes where 6 are left: a short read succeeds, and processed tells how much of
    // the buffer counts.
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &processed), Result::Ok);
    EXPECT_EQ(QByteArray(buffer, processed), "456789");
    // End of file is a successful read of nothing.
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &processed), Result::Ok);
    EXPECT_EQ(processed, 0u);
}

TEST(T7zStream, SeeksLikeTheLibrarysOwnFiles)
{
    struct SeekCase
    {
        Int64 offset;
        UInt32 origin;
        HRESULT result;
        UInt64 position;
    };
    // The rows share one stream, so each starts where the one before ended: 3, then 3 + 2 = 5, 5 -
    // 1 = 4, and 10 - 2 = 8 from the end. Position 20 lies past the 10 bytes and is accepted; the
    // three refused seeks after it must leave it at 20.
    const SeekCase cases[] = {
        {3, SeekOrigin::Set, Result::Ok, 3},
        {2, SeekOrigin::Current, Result::Ok, 5},
        {-1, SeekOrigin::Current, Result::Ok, 4},
        {-2, SeekOrigin::End, Result::Ok, 8},
        {20, SeekOrigin::Set, Result::Ok, 20},
        {-1, SeekOrigin::Set, Result::NegativeSeek, 20},
        {-30, SeekOrigin::End, Result::NegativeSeek, 20},
        {0, 3, Result::InvalidFunction, 20},
    };
    const HostDirectory dir;
    dir.writeBytes(u"in.bin"_s, "0123456789");
    ComPtr<T7zStream> stream;
    ASSERT_EQ(T7zStream::Open(dir.filePath(u"in.bin"_s), stream), Result::Ok);
    for (const SeekCase &seek : cases) {
        UInt64 position = 999;
        EXPECT_EQ(stream->Seek(seek.offset, seek.origin, &position), seek.result) << seek.offset;
        UInt64 now = 0;
        // Moving by 0 from the current position reads it back without changing it, which also
        // covers the refused seeks.
        ASSERT_EQ(stream->Seek(0, SeekOrigin::Current, &now), Result::Ok);
        EXPECT_EQ(now, seek.position) << seek.offset;
    }
}

// The 7z writer writes a placeholder start header, the data, and then
// seeks back to rewrite the header; it never calls SetSize, so the file
// must start empty.
TEST(T7zStream, CreatesAnEmptyFileAndWritesSeeksAndResizesIt)
{
    const HostDirectory dir;
    const QString path = dir.filePath(u"out.7z"_s);
    // Old content of 1000 bytes, so that the size of 0 below proves that Create empties an
    // existing file.
    dir.writeBytes(u"out.7z"_s, QByteArray(1000, 'x'));
    {
        // The inner block ends the stream's life before the file is read back.
        ComPtr<T7zStream> stream = T7zStream::Create(path);
        EXPECT_EQ(AccessHeldTo(path), HeldAccess::Write);
        EXPECT_EQ(QFile(path).size(), 0);
        UInt32 processed = 0;
        EXPECT_EQ(stream->Write("0123456789", 10, &processed), Result::Ok);
        EXPECT_EQ(processed, 10u);
        UInt64 position = 0;
        EXPECT_EQ(stream->Seek(0, SeekOrigin::Set, &position), Result::Ok);
        // Overwrites in place: the content becomes AB23456789 and the length stays 10, which the
        // seek to the end confirms.
        EXPECT_EQ(stream->Write("AB", 2, &processed), Result::Ok);
        EXPECT_EQ(stream->Seek(0, SeekOrigin::End, &position), Result::Ok);
        EXPECT_EQ(position, 10u);
        EXPECT_EQ(stream->SetSize(6), Result::Ok);
    }
    EXPECT_EQ(dir.read(u"out.7z"_s), "AB2345");
}

TEST(T7zStream, OffersTheInterfacesOfItsDirectionOnly)
{
    const HostDirectory dir;
    dir.writeBytes(u"in.bin"_s, "x");
    ComPtr<T7zStream> input;
    ASSERT_EQ(T7zStream::Open(dir.filePath(u"in.bin"_s), input), Result::Ok);
    const ComPtr<T7zStream> output = T7zStream::Create(dir.filePath(u"out.bin"_s));

    // Starts as Fail, so a later NoInterface can only have come from a query.
    HRESULT result = Result::Fail;
    EXPECT_TRUE(Query<ISequentialInStream>(input, result));
    EXPECT_TRUE(Query<IInStream>(input, result));
    EXPECT_TRUE(Query<IStreamGetSize>(input, result));
    EXPECT_TRUE(Query<IUnknown>(input, result));
    EXPECT_FALSE(Query<ISequentialOutStream>(input, result));
    EXPECT_EQ(result, Result::NoInterface);
    EXPECT_FALSE(Query<IOutStream>(input, result));

    EXPECT_TRUE(Query<ISequentialOutStream>(output, result));
    EXPECT_TRUE(Query<IOutStream>(output, result));
    EXPECT_TRUE(Query<IUnknown>(output, result));
    EXPECT_FALSE(Query<ISequentialInStream>(output, result));
    EXPECT_FALSE(Query<IStreamGetSize>(output, result));
    EXPECT_EQ(result, Result::NoInterface);
}

TEST(T7zStream, CountsReferencesAcrossItsInterfaces)
{
    const HostDirectory dir;
    dir.writeBytes(u"in.bin"_s, "x");
    ComPtr<T7zStream> stream;
    ASSERT_EQ(T7zStream::Open(dir.filePath(u"in.bin"_s), stream), Result::Ok);
    HRESULT result = Result::Fail;
    ComPtr<IStreamGetSize> sizer = stream.query<IStreamGetSize>(result);
    // The references are stream, sizer and this one, hence 3. Release takes it back to 2, and
    // resetting sizer leaves 1, with the file still open.
    EXPECT_EQ(stream->AddRef(), 3u);
    EXPECT_EQ(stream->Release(), 2u);
    sizer.reset();
    EXPECT_EQ(AccessHeldTo(dir.filePath(u"in.bin"_s)), HeldAccess::Read);
    // detach gives the pointer up without releasing it, so this explicit Release is the last one
    // and the ComPtr does not release again.
    EXPECT_EQ(stream.detach()->Release(), 0u);
    // The last reference closes the file.
    EXPECT_EQ(AccessHeldTo(dir.filePath(u"in.bin"_s)), HeldAccess::None);
}

TEST(T7zStream, ReportsSystemErrors)
{
    const HostDirectory dir;
    ComPtr<T7zStream> stream;
    EXPECT_EQ(T7zStream::Open(dir.filePath(u"missing.bin"_s), stream), MissingFileResult);
    EXPECT_FALSE(stream);

    const QString path = dir.filePath(u"no/such/dir/out.7z"_s);
    try {
        T7zStream::Create(path);
        // Reached only if Create did not throw. FAIL records the failure and returns from the
        // test.
        FAIL() << "a file was created in a missing directory";
    } catch (const Exception &error) {
        // Both values go into a single arg call, so a percent sign in the path would not be taken
        // for a place marker.
        EXPECT_EQ(error.message(), u"Cannot create file \"%1\". %2"_s.arg(path, SysErrorMessage(MissingFolderResult)));
    }
}

} // namespace
