/*
 * Checks how IniDocument looks up and edits INI text held in memory. Each read case parses one
 * text and compares a single lookup with the expected result. The write tests call setValue and
 * compare the whole of toText, so a change to a comment, a blank line or a line ending fails them
 * too.
 */
#include "platform/IniDocument.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ReadCase
{
    const char *name;
    QString text;
    QString section;
    QString key;
    // std::nullopt stands for a key not found in that section, while a key with nothing after its
    // equals sign, as in "K=", must give an empty string. The two are not interchangeable here.
    std::optional<QString> expected;
};

// The case's name, for the test list, rather than the struct's bytes.
void PrintTo(const ReadCase &c, std::ostream *out)
{
    *out << c.name;
}

class IniRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(IniRead, FindsValuesAsTheProfileRoutinesDo)
{
    const ReadCase &c = GetParam();
    EXPECT_EQ(IniDocument(c.text).value(c.section, c.key), c.expected) << c.name;
}

// GoogleTest accepts only letters, digits and underscores in these names, and the generator
// replaces only spaces, so a new case's name must hold no other punctuation and be unique.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniRead,
    ::testing::Values(ReadCase{"plain", u"[LOGIN]\nLoginName=张三\n"_s, u"LOGIN"_s, u"LoginName"_s, u"张三"_s},
                      ReadCase{"names ignore case", u"[login]\nloginname=a\n"_s, u"LOGIN"_s, u"LoginName"_s, u"a"_s},
                      ReadCase{"value keeps case", u"[S]\nK=MiXeD\n"_s, u"s"_s, u"k"_s, u"MiXeD"_s},
                      ReadCase{"spaces around the equals sign", u"[S]\n  K  =  v w  \n"_s, u"S"_s, u"K"_s, u"v w"_s},
                      ReadCase{"double quotes", u"[S]\nK=\" v \"\n"_s, u"S"_s, u"K"_s, u" v "_s},
                      ReadCase{"single quotes", u"[S]\nK='v'\n"_s, u"S"_s, u"K"_s, u"v"_s},
                      ReadCase{"unbalanced quote kept", u"[S]\nK=\"v\n"_s, u"S"_s, u"K"_s, u"\"v"_s},
                      ReadCase{"empty value", u"[S]\nK=\n"_s, u"S"_s, u"K"_s, QString()},
                      ReadCase{"value with an equals sign", u"[S]\nK=a=b\n"_s, u"S"_s, u"K"_s, u"a=b"_s},
                      ReadCase{"CRLF", u"[S]\r\nK=v\r\n"_s, u"S"_s, u"K"_s, u"v"_s},
                      ReadCase{"key in another section", u"[A]\nK=1\n[B]\nX=2\n"_s, u"B"_s, u"K"_s, std::nullopt},
                      ReadCase{"missing section", u"[A]\nK=1\n"_s, u"B"_s, u"K"_s, std::nullopt},
                      ReadCase{"key before any section", u"K=1\n[A]\n"_s, u"A"_s, u"K"_s, std::nullopt},
                      ReadCase{"first duplicate wins", u"[A]\nK=1\nK=2\n[a]\nK=3\n"_s, u"A"_s, u"K"_s, u"1"_s},
                      ReadCase{"comment is no key", u"[A]\n;K=1\n"_s, u"A"_s, u"K"_s, std::nullopt},
                      ReadCase{"spaces in header", u"[ Server ]\nServer=h:1\n"_s, u"Server"_s, u"Server"_s, u"h:1"_s},
                      ReadCase{"empty text", QString(), u"A"_s, u"K"_s, std::nullopt}),
    [](const auto &test) { return QString::fromLatin1(test.param.name).replace(u' ', u'_').toStdString(); });

TEST(IniWrite, ReplacesAValueAndKeepsEveryOtherLine)
{
    IniDocument ini(
        u"; comment\r\n[GBAK]\r\n  gbaktime = 08:00:00 \r\nIsCheckDB=1\r\n\r\n[LOGIN]\r\nLoginName=a\r\n"_s);
    // The key is matched without regard to case and keeps the document's spelling, but its line is
    // rebuilt without the spaces: "  gbaktime = 08:00:00 " becomes "gbaktime=09:30:00", still
    // ended by CRLF.
    ini.setValue(u"GBAK"_s, u"GbakTime"_s, u"09:30:00"_s);
    EXPECT_EQ(ini.toText(),
              u"; comment\r\n[GBAK]\r\ngbaktime=09:30:00\r\nIsCheckDB=1\r\n\r\n[LOGIN]\r\nLoginName=a\r\n"_s);
}

TEST(IniWrite, AddsAKeyAtTheEndOfItsSectionBeforeBlankLines)
{
    IniDocument ini(u"[GBAK]\nIsCheckDB=1\n\n[LOGIN]\nLoginName=a\n"_s);
    // The section is found as "gbak" though its header stays [GBAK]; the new key takes the
    // caller's spelling.
    ini.setValue(u"gbak"_s, u"GbakTime"_s, u"08:00:00"_s);
    EXPECT_EQ(ini.toText(), u"[GBAK]\nIsCheckDB=1\nGbakTime=08:00:00\n\n[LOGIN]\nLoginName=a\n"_s);
}

TEST(IniWrite, AddsAMissingSectionAtTheEnd)
{
    // The last line has no line break, so one must be added before the new header, or "[LOGIN]"
    // would run on into the value of IsCheckDB.
    IniDocument ini(u"[GBAK]\nIsCheckDB=1"_s);
    ini.setValue(u"LOGIN"_s, u"LoginName"_s, u"李四"_s);
    EXPECT_EQ(ini.toText(), u"[GBAK]\nIsCheckDB=1\n[LOGIN]\nLoginName=李四\n"_s);
    EXPECT_EQ(IniDocument(ini.toText()).value(u"LOGIN"_s, u"LoginName"_s), u"李四"_s);
}

} // namespace
