/*
 * Fixes the exact texts and codes used on Linux, in both directions: from a result code to its
 * message, and from errno to a result code. An errno value sits in the low bits above 0x88000000,
 * so 0x8800001C is errno 28, a full disk.
 */
#include "backup/sevenzip/OleError.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

struct CodeCase
{
    std::uint32_t code;
    QString text;
};

// Windows' texts as Delphi's SysErrorMessage returns them; errno-form
// codes (7-Zip on Linux) read as glibc's strerror.
const CodeCase CodeCases[] = {
    {0x80004005u, u"Unspecified error"_s},
    {0x80004004u, u"Operation aborted"_s},
    {0x80070057u, u"The parameter is incorrect."_s},
    {0x80004001u, u"Not implemented"_s},
    {0x80004002u, u"No such interface supported"_s},
    {0x8007000Eu, u"Not enough memory resources are available to complete this operation."_s},
    {0x80040111u, u"ClassFactory cannot supply requested class"_s},
    {0x88000002u, u"No such file or directory"_s},
    {0x8800001Cu, u"No space left on device"_s},
};

TEST(OleError, NamesEachCodeAsWindowsDoes)
{
    for (const CodeCase &known : CodeCases)
        EXPECT_EQ(SysErrorMessage(static_cast<SevenZip::HRESULT>(known.code)), known.text) << std::hex << known.code;
}

TEST(OleError, TurnsErrnoIntoTheLibrarysForm)
{
    errno = ENOENT;
    EXPECT_EQ(static_cast<std::uint32_t>(LastErrorResult()), 0x88000002u);
    // With no errno set there is still a failure to report, so the result is Fail and not a code
    // built from zero.
    errno = 0;
    EXPECT_EQ(LastErrorResult(), SevenZip::Result::Fail);
}

} // namespace
