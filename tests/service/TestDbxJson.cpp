/*
 * Pins the JSON dialect of the DataSnap connection, in which raw bytes and a short error object
 * break plain JSON rules. DbxJsonWriter is compared with exact bytes, and DbxJsonReader takes one
 * message at a time from a DbxInput and leaves the input where the next begins. Malformed or
 * oversized messages must end in DbxProtocolError.
 */
#include "service/datasnap/DbxInput.h"
#include "service/datasnap/DbxJsonReader.h"
#include "service/datasnap/DbxJsonWriter.h"
#include "service/datasnap/DbxProtocolError.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

DbxJson readOne(const QByteArray &bytes)
{
    DbxBufferInput input(bytes);
    return DbxJsonReader(input).readMessage();
}

// Strings are Latin-1 bytes; anything else is \u escaped (datasnap.md §4.2).
TEST(DbxJson, WritesStringsAsTheDelphiWriterDoes)
{
    const DbxJson value(u"用户 \"x\"\né"_s);
    EXPECT_EQ(DbxJsonWriter::write(value), QByteArray("\"\\u7528\\u6237 \\\"x\\\"\\n\xE9\""));
    // The reader accepts only an object as a message, so the bare string is wrapped in one before
    // it is read back.
    EXPECT_EQ(readOne("{\"s\":" + DbxJsonWriter::write(value) + "}").member(u"s"_s)->toString(), u"用户 \"x\"\né"_s);
}

TEST(DbxJson, WritesMessagesWithoutWhiteSpace)
{
    const DbxJson message(
        DbxJson::Object{{u"method"_s, DbxJson("prepare")},
                        {u"params"_s,
                         DbxJson(DbxJson::Array{DbxJson(-1), DbxJson(false), DbxJson("DataSnap.ServerMethod"),
                                                DbxJson("TClientRule.CheckUser")})}});
    EXPECT_EQ(DbxJsonWriter::write(message),
              "{\"method\":\"prepare\",\"params\":[-1,false,\"DataSnap.ServerMethod\",\"TClientRule.CheckUser\"]}");
}

// Raw bytes inside a data array may look like JSON; only the count says
// where they end.
TEST(DbxJson, ReadsDataArraysByTheirCount)
{
    // The literal spells seven bytes; its own terminating zero is the eighth. The explicit length
    // also keeps the zero in the middle from cutting the array short.
    const QByteArray raw("}{\"],\x00\xFF", 8);
    const DbxJson reply = readOne("{\"result\":[{\"rows\":[0]},{\"data\":[8," + raw + "]}]}");
    const DbxJson::Data &data = reply.member(u"result"_s)->toArray().at(1).member(u"data"_s)->toData();
    EXPECT_EQ(data.count, 8);
    EXPECT_EQ(data.bytes, raw);
}

TEST(DbxJson, WritesChunksWithAPaddedCount)
{
    // The count is padded with spaces to nine characters, sign included, so the header has one
    // length for small and large chunks. The flag makes the count negative; its magnitude still
    // gives the number of bytes, and the reader passes the sign on.
    EXPECT_EQ(DbxJsonWriter::chunk("abcde", false), "{\"data\":[5        ,abcde]}");
    EXPECT_EQ(DbxJsonWriter::chunk("abc", true), "{\"data\":[-3       ,abc]}");
    const DbxJson chunk = readOne(DbxJsonWriter::chunk("abc", true));
    EXPECT_EQ(chunk.member(u"data"_s)->toData().count, -3);
    EXPECT_EQ(chunk.member(u"data"_s)->toData().bytes, "abc");
}

// The server's error object closes one brace short; the next message must
// still be read from where it starts.
TEST(DbxJson, StaysInStepAfterTheUnbalancedErrorObject)
{
    const QByteArray error = DbxJsonWriter::error(u"TDBXError"_s, 0, u"Remote error: 拒绝"_s);
    EXPECT_EQ(error, "{\"error\":{\"name\":\"TDBXError\",\"code\":0,\"message\":\"Remote error: \\u62D2\\u7EDD\"}");
    // Both messages lie in one input and go through one reader. If it waited for the missing
    // brace, it would swallow the second message; reading that one whole and ending at the end of
    // the input proves it does not.
    DbxBufferInput input(error + "{\"result\":[0,\"DataSnap\",2]}");
    DbxJsonReader reader(input);
    const DbxJson first = reader.readMessage();
    EXPECT_EQ(first.firstKey(), u"error"_s);
    EXPECT_EQ(first.member(u"error"_s)->member(u"message"_s)->toString(), u"Remote error: 拒绝"_s);
    const DbxJson second = reader.readMessage();
    EXPECT_EQ(second.member(u"result"_s)->toArray().at(1).toString(), u"DataSnap"_s);
    EXPECT_TRUE(input.atEnd());
}

TEST(DbxJson, SkipsWhiteSpaceBetweenTokens)
{
    const DbxJson reply = readOne(" \r\n{ \"result\" : [ 0 , \"DataSnap\" ,\t2 ] }");
    EXPECT_EQ(reply.member(u"result"_s)->toArray().size(), 3u);
}

TEST(DbxJson, RefusesMalformedMessages)
{
    // Several entries are refused for a limit rather than for syntax: 1234567890123456789 would
    // fit 64 bits, the hundred brackets are balanced, and the last array holds one value more than
    // MaxValues. In "[5,abc]}" the count takes in the closing signs, so the input ends before the
    // message does.
    const std::vector<QByteArray> malformed{
        "",
        "[1,2]",
        "{\"result\":[1,2}",
        "{\"result\":tru}",
        "{\"result\":\"\\u12G4\"}",
        "{\"result\":\"open",
        "{\"data\":[5,abc]}",
        "{\"data\":[999999999999,x]}",
        "{\"n\":1234567890123456789}",
        "{\"n\":-}",
        "{\"n\":1 2}",
        "{\"a\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}",
        // Two bytes on the wire, tens in memory each.
        "{\"result\":[" + QByteArray("0,").repeated(DbxJsonReader::MaxValues) + "0]}",
    };
    for (const QByteArray &bytes : malformed)
        EXPECT_THROW(readOne(bytes), DbxProtocolError) << bytes.left(40).constData();
}

} // namespace
