#include "backup/sevenzip/SevenZipFixture.h"
#include "backup/sevenzip/T7zArchive.h"

#include "support/HostDirectory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace Qt::StringLiterals;
using namespace SevenZipFixture;

namespace {

// Without GetModuleProp a module is p7zip's or older 7-Zip's, whose
// IUnknown has a virtual destructor outside Windows.
TEST(T7zPlugin, RefusesTheP7zipLayout)
{
    const HostDirectory dir;
    const QString library = CopyAsLibrary(dir, QString::fromUtf8(FAKE_7Z_LEGACY));
    EXPECT_EQ(ExceptionMessage([&] { T7zArchive archive(library, SevenZip::Format7zClassId); }),
              u"7z.so is not a 7z library"_s);
    EXPECT_FALSE(IsLoaded(library));
}

// 7z.so exports all its globals (SysFreeString, CrcUpdate, ...); loaded
// locally they can neither replace the program's nor be replaced.
TEST(T7zPlugin, KeepsTheLibrarysSymbolsLocal)
{
    const HostDirectory dir;
    const T7zArchive archive(CopyLibrary(dir), SevenZip::Format7zClassId);
    for (const char *symbol : {"CreateObject", "GetHandlerProperty", "SysFreeString", "VariantClear"})
        EXPECT_EQ(::dlsym(RTLD_DEFAULT, symbol), nullptr) << symbol;
}

} // namespace
