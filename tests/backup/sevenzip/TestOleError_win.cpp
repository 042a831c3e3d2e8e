#include "backup/sevenzip/OleError.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// The texts are the system's, in its language and of its version; what
// holds everywhere is that a Win32 error reads the same in HRESULT form,
// without the message table's line break.
TEST(OleError, NamesWin32ErrorsInHresultFormAsTheErrors)
{
    for (const DWORD error : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL}) {
        const QString text = SysErrorMessage(HRESULT_FROM_WIN32(error));
        EXPECT_FALSE(text.isEmpty()) << error;
        EXPECT_EQ(text, SystemErrorText(static_cast<SevenZip::HRESULT>(error))) << error;
        EXPECT_FALSE(text.endsWith(u'\n') || text.endsWith(u'\r')) << error;
    }
}

TEST(OleError, TurnsTheLastErrorIntoTheLibrarysForm)
{
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(static_cast<std::uint32_t>(LastErrorResult()), 0x80070002u);
    ::SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LastErrorResult(), SevenZip::Result::Fail);
}

} // namespace
