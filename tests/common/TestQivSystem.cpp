/*
 * Checks that text is turned into code page bytes before it is enciphered, and back after
 * deciphering. The conversions are static and share one code page, GBK until the last test selects
 * BIG5.
 */
#include "common/AnsiCodePage.h"
#include "common/TQivSystem.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Cipher texts made with OpenSSL over the GBK bytes of the text, key
// "quilt" (tests/fixtures/README.md).
TEST(QivSystem, EnciphersTheAnsiCodePageBytesOfATextLikeTheHost)
{
    const TQivSystem system;
    // Four characters of two bytes each fill one block, hence 16 digits.
    EXPECT_EQ(system.PowerEncry(u"密码张三"_s, u"quilt"_s), u"5C9096D721C0D039"_s);
    EXPECT_EQ(system.PowerEncry(u"secret王小明"_s, u"quilt"_s), u"F3F1A4E7A2FC9A8AA58B09C1F743C7F8"_s);
    EXPECT_EQ(system.PowerDecry(u"3F21118D76D7676C"_s, u"quilt"_s), u"店长密码"_s);
}

TEST(QivSystem, RoundTripsTextThroughTheCodePage)
{
    const TQivSystem system;
    for (const QString &text : {u"登陆用户"_s, u"a"_s, u"混合 text 123"_s, QString()}) {
        EXPECT_EQ(system.PowerDecry(system.PowerEncry(text, u"钥匙"_s), u"钥匙"_s), text);
    }
}

TEST(AnsiCodePage, ReplacesWhatTheCodePageCannotHold)
{
    // The emoji takes two UTF-16 units, yet yields a single question mark.
    EXPECT_EQ(AnsiCodePage::fromUnicode(u"a😀b"_s), "a?b");
    // In GBK 0x81 opens a two-byte character, and here the second byte is absent.
    EXPECT_EQ(AnsiCodePage::toUnicode(QByteArray("a\x81", 2)), u"a\uFFFD"_s);
    EXPECT_EQ(AnsiCodePage::toUnicode(AnsiCodePage::fromUnicode(u"翎舟"_s)), u"翎舟"_s);
}

TEST(AnsiCodePage, KeepsTheCodePageWhenANameIsUnknown)
{
    EXPECT_FALSE(AnsiCodePage::setName("NO-SUCH-CODEPAGE"));
    EXPECT_EQ(AnsiCodePage::name(), "GBK");
    ASSERT_TRUE(AnsiCodePage::setName("BIG5"));
    EXPECT_EQ(AnsiCodePage::toUnicode(AnsiCodePage::fromUnicode(u"資料"_s)), u"資料"_s);
    EXPECT_EQ(AnsiCodePage::fromUnicode(u"資料"_s), QByteArray("\xb8\xea\xae\xc6"));
}

} // namespace
