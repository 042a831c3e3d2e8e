/*
 * Feeds variants of one valid update description to UpdateInformation::parse and checks what is
 * read, what is refused and with which error. Each variant comes from information(), which
 * exchanges one piece of the valid text, so a refusal can be pinned on that piece. The version
 * comparison is tested on its own.
 */
#include "common/Exception.h"

#include "app/update/UpdateInformation.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QUrl InformationUrl(u"http://vendor.example:8080/down/zlkw.inf"_s);
// 32 bytes, the length of a SHA-256 digest, which makes 64 hexadecimal digits in the file.
const QByteArray Digest = QByteArray(32, '\xab');

// The piece must match the text exactly, spaces included; otherwise nothing is exchanged and the
// valid file comes back.
QByteArray information(const QByteArray &replacedLine = {}, const QByteArray &by = {})
{
    // The leading comment line and the spaces around one equals sign are there because the parser
    // has to accept both.
    QByteArray text = "; release of the month\r\n[Update]\r\nVersion = 3.1.0.2\r\nFile=zlkw-3.1\r\nSize=1048576\r\n"
                      "Sha256="
        + Digest.toHex() + "\r\nNotes=上传更快\r\n";
    if (!replacedLine.isEmpty())
        text.replace(replacedLine, by);
    return text;
}

TEST(UpdateInformation, ReadsTheFileRelativeToItself)
{
    const UpdateInformation update = UpdateInformation::parse(information(), InformationUrl);
    EXPECT_EQ(update.Version, u"3.1.0.2"_s);
    // The name is resolved against the address of the description, so it takes the place of
    // zlkw.inf in the same directory. A full address, as below, is used as it stands.
    EXPECT_EQ(update.File, QUrl(u"http://vendor.example:8080/down/zlkw-3.1"_s));
    EXPECT_EQ(update.Size, 1048576);
    EXPECT_EQ(update.Sha256, Digest);
    EXPECT_EQ(update.Notes, u"上传更快"_s);

    const UpdateInformation elsewhere
        = UpdateInformation::parse(information("File=zlkw-3.1", "File=https://mirror.example/zlkw"), InformationUrl);
    EXPECT_EQ(elsewhere.File, QUrl(u"https://mirror.example/zlkw"_s));
    // Notes may be missing; the other keys are required.
    EXPECT_TRUE(UpdateInformation::parse(information("Notes=上传更快", ""), InformationUrl).Notes.isEmpty());
}

TEST(UpdateInformation, RefusesWhatItCannotTrustToBeComplete)
{
    // The short digest has 62 digits, so 31 bytes. The one that is not hexadecimal keeps its 64
    // characters, so its length cannot be the reason for the refusal.
    const struct
    {
        const char *what;
        QByteArray line;
        QByteArray by;
    } cases[] = {
        {"no version", "Version = 3.1.0.2", ""},
        {"a version with a letter", "Version = 3.1.0.2", "Version=3.1b"},
        {"no file", "File=zlkw-3.1", ""},
        {"no size", "Size=1048576", ""},
        {"a size of nothing", "Size=1048576", "Size=0"},
        {"a size that is not a number", "Size=1048576", "Size=1 MB"},
        {"a size beyond any program", "Size=1048576",
         "Size=" + QByteArray::number(UpdateInformation::MaxProgramSize + 1)},
        {"no digest", "Sha256=", "Digest="},
        {"a short digest", Digest.toHex(), Digest.toHex().left(62)},
        {"a digest that is not hex", Digest.toHex(), Digest.toHex().left(63) + "g"},
        {"another section", "[Update]", "[Setup]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Accepts derived types too, which the oversize row needs: it throws UpdateSizeRefused.
        EXPECT_THROW(UpdateInformation::parse(information(c.line, c.by), InformationUrl), Exception);
    }
}

// A size beyond the limit, even one past what a number holds, is said for
// what it is: the user reads the size and the limit, not "no information".
TEST(UpdateInformation, RefusesAnOversizeProgramSayingSo)
{
    // One byte over the limit, and 20 digits that no 64-bit integer holds. The message must repeat
    // the digits as the file has them, so they cannot come from a converted number.
    for (const QByteArray &size :
         {QByteArray::number(UpdateInformation::MaxProgramSize + 1), "99999999999999999999"_ba}) {
        SCOPED_TRACE(size.constData());
        try {
            UpdateInformation::parse(information("Size=1048576", "Size=" + size), InformationUrl);
            ADD_FAILURE() << "accepted";
        } catch (const UpdateSizeRefused &refused) {
            EXPECT_EQ(refused.message(),
                      u"升级信息中新版本的程序大小为 "_s + QString::fromLatin1(size)
                          + u" 字节，超过了允许的上限 1073741824 字节（1 GiB），程序没有升级。"_s);
        }
    }
    // The limit itself is still allowed.
    const QByteArray largest = "Size=" + QByteArray::number(UpdateInformation::MaxProgramSize);
    EXPECT_EQ(UpdateInformation::parse(information("Size=1048576", largest), InformationUrl).Size,
              UpdateInformation::MaxProgramSize);
}

TEST(UpdateInformation, ComparesVersionsNumberByNumber)
{
    const struct
    {
        const char *left;
        const char *right;
        int order;
    } cases[] = {
        {"3.0.0.18", "3.0.0.18", 0},    {"3.0.0.19", "3.0.0.18", 1}, {"3.0.0.9", "3.0.0.18", -1},
        {"3.1", "3.0.0.18", 1},         {"3.1", "3.1.0.0", 0},       {"10.0", "9.9.9.9", 1},
        {"3.0.0.18", "3.0.0.18.1", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        EXPECT_EQ(compareVersions(QString::fromLatin1(c.left), QString::fromLatin1(c.right)), c.order);
    }
    // A part that is not a number is an error, not a zero.
    EXPECT_THROW(compareVersions(u"3.0.x"_s, u"3.0"_s), Exception);
}

} // namespace
