#include "backup/sevenzip/SysString.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// U+1F600 is the surrogate pair D83D DE00 in UTF-16.
const QString Name = u"a/备份_😀.fdb"_s;
const std::wstring NameUnits = {L'a', L'/', 0x5907, 0x4EFD, L'_', 0xD83D, 0xDE00, L'.', L'f', L'd', L'b'};

TEST(SysString, WidensUtf16UnitsOneByOne)
{
    EXPECT_EQ(SysString::WideUnits(Name), NameUnits);
    EXPECT_EQ(SysString::WideUnits(QString()), std::wstring());
}

// The layout the library's SysFreeString expects on every platform (OLE's
// own on Windows): a 4-byte byte length before the units, a terminating
// zero after them.
TEST(SysString, AllocatesTheLibrarysLayout)
{
    for (const QString &text : {Name, QString()}) {
        SevenZip::BSTR value = SysString::Alloc(text);
        ASSERT_NE(value, nullptr);
        std::uint32_t byteLength = 0;
        std::memcpy(&byteLength, reinterpret_cast<const char *>(value) - 4, 4);
        EXPECT_EQ(byteLength, text.size() * sizeof(wchar_t));
        EXPECT_EQ(std::wstring(value), SysString::WideUnits(text));
        SysString::Free(value);
    }
    SysString::Free(nullptr);
}

} // namespace
