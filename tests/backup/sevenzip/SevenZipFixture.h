#pragma once

#include "HostDirectory.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// What the binding's tests share: the real library copied next to the
// "program", sample inputs, and file times as the archive shows them.
namespace SevenZipFixture {

// A copy of the installed /usr/lib/p7zip/7z.so as aDir's 7z.so.
QString CopyLibrary(const HostDirectory &aDir);
// Whether the dynamic loader still has aLibraryFile mapped.
bool IsLoaded(const QString &aLibraryFile);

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

// The message of the Exception aAction throws, or "(no exception)".
QString ExceptionMessage(const std::function<void()> &aAction);

} // namespace SevenZipFixture
