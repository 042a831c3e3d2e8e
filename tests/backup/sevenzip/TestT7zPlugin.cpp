#include "Exception.h"
#include "HostDirectory.h"
#include "SevenZipFixture.h"
#include "T7zArchive.h"

#include <QFile>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

struct LoadCase
{
    const char *what;
    // Puts the library in place and gives its path.
    std::function<QString(const HostDirectory &)> library;
    QString message;
};

QString CopyOf(const HostDirectory &aDir, const QString &aFile)
{
    const QString target = aDir.filePath(u"7z.so"_s);
    if (!QFile::copy(aFile, target))
        throw std::runtime_error("cannot copy a library");
    return target;
}

// Libraries that must be refused, and how. The stand-ins are built next to
// this test (FakeSevenZipModule.cpp) and placed where 7z.so would be.
const LoadCase LoadCases[] = {
    {"missing file", [](const HostDirectory &dir) { return dir.filePath(u"7z.so"_s); },
     u"Error loading library 7z.so"_s},
    {"text file",
     [](const HostDirectory &dir) {
         dir.writeUtf8(u"7z.so"_s, u"not a library\n"_s);
         return dir.filePath(u"7z.so"_s);
     },
     u"Error loading library 7z.so"_s},
    {"library without CreateObject", [](const HostDirectory &) { return u"/usr/lib/x86_64-linux-gnu/libz.so.1"_s; },
     u"libz.so.1 is not a 7z library"_s},
    {"p7zip layout (no GetModuleProp)",
     [](const HostDirectory &dir) { return CopyOf(dir, QString::fromUtf8(FAKE_7Z_LEGACY)); },
     u"7z.so is not a 7z library"_s},
    {"IUnknown with a virtual destructor",
     [](const HostDirectory &dir) { return CopyOf(dir, QString::fromUtf8(FAKE_7Z_VIRTUAL)); },
     u"7z.so is not a 7z library"_s},
    {"no archive handlers (no GetHandlerProperty)",
     [](const HostDirectory &dir) { return CopyOf(dir, QString::fromUtf8(FAKE_7Z_CODECS)); },
     u"7z.so is not a Format library"_s},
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
            EXPECT_FALSE(SevenZipFixture::IsLoaded(library)) << load.what;
        }
    }
}

// A module with the current layout but no archive formats is still a 7z
// library; only the format level refuses it.
TEST(T7zPlugin, LoadsAModuleWithoutFormats)
{
    const HostDirectory dir;
    const QString library = CopyOf(dir, QString::fromUtf8(FAKE_7Z_CODECS));
    {
        const T7zPlugin plugin(library);
        EXPECT_EQ(plugin.LibraryName(), u"7z.so"_s);
        EXPECT_TRUE(SevenZipFixture::IsLoaded(library));
    }
    EXPECT_FALSE(SevenZipFixture::IsLoaded(library));
}

// 7z.so exports all its globals (SysFreeString, CrcUpdate, ...); loaded
// locally they can neither replace the program's nor be replaced.
TEST(T7zPlugin, KeepsTheLibrarysSymbolsLocalAndUnloadsIt)
{
    const HostDirectory dir;
    const QString library = SevenZipFixture::CopyLibrary(dir);
    {
        const T7zArchive archive(library, SevenZip::Format7zClassId);
        EXPECT_EQ(archive.LibraryName(), u"7z.so"_s);
        EXPECT_EQ(archive.ClassId(), SevenZip::Format7zClassId);
        EXPECT_TRUE(SevenZipFixture::IsLoaded(library));
        for (const char *symbol : {"CreateObject", "GetHandlerProperty", "SysFreeString", "VariantClear"})
            EXPECT_EQ(::dlsym(RTLD_DEFAULT, symbol), nullptr) << symbol;
    }
    EXPECT_FALSE(SevenZipFixture::IsLoaded(library));
}

} // namespace
