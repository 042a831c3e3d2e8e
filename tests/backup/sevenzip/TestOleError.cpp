/*
 * Checks how result codes become exceptions: OleCheck throws for failures with the text that
 * SysErrorMessage gives for the code, and lets success codes through. Comparing the two functions
 * with each other keeps the test independent of the system's language.
 */
#include "common/Exception.h"

#include "backup/sevenzip/OleError.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A failure reaches the user as the system's text for its code, whatever
// the platform words it.
TEST(OleError, ThrowsTheTextOfFailures)
{
    for (const SevenZip::HRESULT code : {SevenZip::Result::Fail, SevenZip::Result::Abort,
                                         SevenZip::Result::InvalidArgument, SevenZip::Result::OutOfMemory}) {
        const QString text = SysErrorMessage(code);
        EXPECT_FALSE(text.isEmpty()) << std::hex << code;
        try {
            OleCheck(code);
            ADD_FAILURE() << "no exception for " << std::hex << code;
        } catch (const Exception &error) {
            EXPECT_EQ(error.message(), text);
        }
    }
}

TEST(OleError, SuccessCodesPass)
{
    EXPECT_NO_THROW(OleCheck(SevenZip::Result::Ok));
    // False is a success code too, so it must not be taken for a failure.
    EXPECT_NO_THROW(OleCheck(SevenZip::Result::False));
}

TEST(OleError, NamesCodesWithoutTextByNumber)
{
    for (const std::uint32_t code : {0x80001234u, 0x8007ABCDu}) {
        // Only the digits are put in upper case, so 0x8007ABCD reads "Unknown error 0x8007ABCD"
        // with a small x.
        EXPECT_EQ(SysErrorMessage(static_cast<SevenZip::HRESULT>(code)),
                  u"Unknown error 0x"_s + QString::number(code, 16).toUpper());
    }
}

} // namespace
