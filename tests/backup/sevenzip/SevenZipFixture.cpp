#include "SevenZipFixture.h"

#include "Exception.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace SevenZipFixture {

QString CopyLibrary(const HostDirectory &aDir)
{
    const QString target = aDir.filePath(u"7z.so"_s);
    if (!QFile::copy(u"/usr/lib/p7zip/7z.so"_s, target))
        throw std::runtime_error("cannot copy /usr/lib/p7zip/7z.so (package p7zip-full)");
    return target;
}

bool IsLoaded(const QString &aLibraryFile)
{
    void *handle = ::dlopen(QFile::encodeName(aLibraryFile).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose(handle);
    return true;
}

QByteArray SampleContent(qsizetype aSize, std::uint32_t aSeed)
{
    static const char *const Names[] = {"rice", "soy sauce", "green tea", "noodles", "tofu", "eggs", "apples"};
    QByteArray content;
    content.reserve(aSize + 64);
    std::uint32_t state = aSeed;
    for (int row = 0; content.size() < aSize; ++row) {
        // Numerical Recipes' LCG: cheap, fixed, and enough to vary records.
        state = state * 1664525u + 1013904223u;
        content += "row " + QByteArray::number(row) + ";" + Names[(state >> 8) % 7] + ";"
            + QByteArray::number((state >> 4) % 100000) + ";" + QByteArray::number(state, 16) + "\n";
    }
    content.truncate(aSize);
    return content;
}

void SetSampleTime(const QString &aFile)
{
    const struct timespec times[2] = {{SampleSeconds, SampleNanoseconds}, {SampleSeconds, SampleNanoseconds}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(aFile).constData(), times, 0) != 0)
        throw std::runtime_error("cannot set a file time");
}

std::optional<QString> CreationTimeText(const QString &aFile)
{
    struct statx info
    {
    };
    if (::statx(AT_FDCWD, QFile::encodeName(aFile).constData(), 0, STATX_BTIME, &info) != 0
        || (info.stx_mask & STATX_BTIME) == 0)
        return std::nullopt;
    const QDateTime time = QDateTime::fromSecsSinceEpoch(info.stx_btime.tv_sec, QTimeZone::utc());
    return time.toString(u"yyyy-MM-dd HH:mm:ss."_s)
        + QString::number(info.stx_btime.tv_nsec / 100).rightJustified(7, u'0');
}

QString ExceptionMessage(const std::function<void()> &aAction)
{
    try {
        aAction();
    } catch (const Exception &error) {
        return error.message();
    }
    return u"(no exception)"_s;
}

} // namespace SevenZipFixture
