#include "common/Exception.h"

#include "backup/sevenzip/SevenZipFixture.h"
#include "backup/sevenzip/T7zArchive.h"

#include "support/HostDirectory.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace SevenZipFixture;

namespace {

struct LoadCase
{
    const char *what;
    // Puts the library in place and gives its path.
    std::function<QString(const HostDirectory &)> library;
    QString message;
};

// Libraries that must be refused, and how. The stand-ins are built next to
// this test (FakeSevenZipModule.cpp) and placed where the library would be.
const LoadCase LoadCases[] = {
    {"missing file", [](const HostDirectory &dir) { return dir.filePath(LibraryName); },
     u"Error loading library "_s + LibraryName},
    {"text file",
     [](const HostDirectory &dir) {
         dir.writeUtf8(LibraryName, u"not a library\n"_s);
         return dir.filePath(LibraryName);
     },
     u"Error loading library "_s + LibraryName},
    {"library without CreateObject", [](const HostDirectory &) { return ForeignLibrary(); },
     QFileInfo(ForeignLibrary()).fileName() + u" is not a 7z library"_s},
    {"IUnknown with a virtual destructor",
     [](const HostDirectory &dir) { return CopyAsLibrary(dir, QString::fromUtf8(FAKE_7Z_VIRTUAL)); },
     LibraryName + u" is not a 7z library"_s},
    {"no archive handlers (no GetHandlerProperty)",
     [](const HostDirectory &dir) { return CopyAsLibrary(dir, QString::fromUtf8(FAKE_7Z_CODECS)); },
     LibraryName + u" is not a Format library"_s},
};

TEST(T7zPlugin, RefusesLibrariesItCannotDrive)
{
    for (const LoadCase &load : LoadCases) {
        const HostDirectory dir;
        const QString library = load.library(dir);
        try {
            T7zArchive archive(library, SevenZip::Format7zClassId);
            ADD_FAILURE() << load.what << " was accepted";
        } catch (const Exception &error) {
            EXPECT_EQ(error.message(), load.message) << load.what;
        }
        if (library.startsWith(dir.path())) {
            EXPECT_FALSE(IsLoaded(library)) << load.what;
        }
    }
}

// A module with the current layout but no archive formats is still a 7z
// library; only the format level refuses it.
TEST(T7zPlugin, LoadsAModuleWithoutFormats)
{
    const HostDirectory dir;
    const QString library = CopyAsLibrary(dir, QString::fromUtf8(FAKE_7Z_CODECS));
    {
        const T7zPlugin plugin(library);
        EXPECT_EQ(plugin.LibraryName(), LibraryName);
        EXPECT_TRUE(IsLoaded(library));
    }
    EXPECT_FALSE(IsLoaded(library));
}

TEST(T7zPlugin, LoadsTheLibraryAndUnloadsIt)
{
    const HostDirectory dir;
    const QString library = CopyLibrary(dir);
    {
        const T7zArchive archive(library, SevenZip::Format7zClassId);
        EXPECT_EQ(archive.LibraryName(), LibraryName);
        EXPECT_EQ(archive.ClassId(), SevenZip::Format7zClassId);
        EXPECT_TRUE(IsLoaded(library));
    }
    EXPECT_FALSE(IsLoaded(library));
}

} // namespace
