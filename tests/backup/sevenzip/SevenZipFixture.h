#pragma once

#include "backup/sevenzip/SevenZipTypes.h"

#include "support/HostDirectory.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// What the binding's tests share: the real library copied next to the
// "program", sample inputs, file times as the archive shows them, and the
// platform's own answers (SevenZipFixture_<platform>.cpp).
namespace SevenZipFixture {

// The library's file name in the program directory: 7z.so or 7z.dll.
inline const QString LibraryName = QString::fromUtf16(SevenZip::LibraryFileName);

// aFile copied to where aDir's library belongs; its path.
QString CopyAsLibrary(const HostDirectory &aDir, const QString &aFile);
// The real library (ZLKW_SYSTEM_7Z_LIBRARY of the build) copied there.
QString CopyLibrary(const HostDirectory &aDir);
// Whether the process still has aLibraryFile loaded.
bool IsLoaded(const QString &aLibraryFile);
// A library of the system that is not 7-Zip's.
QString ForeignLibrary();

// aSize bytes of record-like text that LZMA packs well but not to nothing;
// the same for the same seed.
QByteArray SampleContent(qsizetype aSize, std::uint32_t aSeed = 1);

// 2023-05-06 07:08:09.123456789 UTC: finer than 100 ns, to show the
// archive keeps the time to its full resolution and cuts the rest.
constexpr std::int64_t SampleSeconds = 1683356889;
constexpr long SampleNanoseconds = 123456789;
// The same instant as 7zz shows it (TZ=UTC).
inline constexpr char16_t SampleTimeText[] = u"2023-05-06 07:08:09.1234567";
// ... and as FILETIME ticks: (1683356889 + 11644473600) * 10^7 + 1234567.
constexpr std::uint64_t SampleFileTime = 133278304891234567u;

// Gives aFile the sample last-write time.
void SetSampleTime(const QString &aFile);
// aFile's creation time as 7zz shows it, if the file system keeps one.
std::optional<QString> CreationTimeText(const QString &aFile);

// How the library words the system's errors for opening a file that does
// not exist, and for creating one in a folder that does not exist.
extern const SevenZip::HRESULT MissingFileResult;
extern const SevenZip::HRESULT MissingFolderResult;

// The data access this process holds to aFile through any of its handles.
enum class HeldAccess { None, Read, Write, ReadWrite };
HeldAccess AccessHeldTo(const QString &aFile);

// The message of the Exception aAction throws, or "(no exception)".
QString ExceptionMessage(const std::function<void()> &aAction);

} // namespace SevenZipFixture
