#include "common/PrintableText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every character that is escaped, and its neighbours that are not: the
// ranges' ends are where a wrong bound shows. The bidirectional
// formatting characters are those of UAX #9, Table 1 (and ALM, U+061C).
TEST(PrintableText, EscapesControlsAndInvisibleFormattingOnly)
{
    const char16_t escaped[]
        = {0x00,   0x1B,   0x1F,   0x7F,   0x80,   0x9F,   0x061C, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F,
           0x2028, 0x2029, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069, 0xFEFF};
    for (const char16_t code : escaped) {
        const QString text = u"a"_s + QChar(code) + u"b"_s;
        SCOPED_TRACE(QString::number(code, 16).toStdString());
        EXPECT_FALSE(PrintableText::hasNoControls(text));
        EXPECT_EQ(PrintableText::escaped(text), u"a\\u%1b"_s.arg(QString::number(code, 16), 4, u'0'));
    }
    const char16_t kept[] = {0x20,   0x7E,   0xA0,   0x061B, 0x061D, 0x200A, 0x2010, 0x2027,
                             0x202F, 0x2065, 0x206A, 0xFEFE, 0xFF01, 0x7FB2, u'\\'};
    for (const char16_t code : kept) {
        const QString text = u"a"_s + QChar(code) + u"b"_s;
        SCOPED_TRACE(QString::number(code, 16).toStdString());
        EXPECT_TRUE(PrintableText::hasNoControls(text));
        if (code != u'\\') {
            EXPECT_EQ(PrintableText::escaped(text), text);
        }
    }
    EXPECT_EQ(PrintableText::escaped(u"a\\b\r\n\t"_s), u"a\\\\b\\r\\n\\t"_s);
}

} // namespace
