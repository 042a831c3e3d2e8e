#include "backup/sevenzip/SevenZipFixture.h"
#include "backup/sevenzip/T7zArchive.h"

#include "support/HostDirectory.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace SevenZipFixture;

namespace {

// On Windows, IUnknown never had a virtual destructor: a 7z.dll older
// than GetModuleProp has the layout declared here, and only a missing
// format level refuses this stand-in.
TEST(T7zPlugin, TakesAModuleWithoutGetModulePropAsCompatible)
{
    const HostDirectory dir;
    const QString library = CopyAsLibrary(dir, QString::fromUtf8(FAKE_7Z_LEGACY));
    {
        const T7zPlugin plugin(library);
        EXPECT_TRUE(IsLoaded(library));
    }
    EXPECT_EQ(ExceptionMessage([&] { T7zArchive archive(library, SevenZip::Format7zClassId); }),
              u"7z.dll is not a Format library"_s);
    EXPECT_FALSE(IsLoaded(library));
}

} // namespace
