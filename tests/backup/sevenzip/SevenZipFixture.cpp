/*
 * Supplies the platform-independent inputs of the 7-Zip tests: a library file placed under the
 * name the program looks for, repeatable sample text, and the message of a thrown Exception.
 */
#include "backup/sevenzip/SevenZipFixture.h"

#include "common/Exception.h"

#include <QFile>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace SevenZipFixture {

QString CopyAsLibrary(const HostDirectory &aDir, const QString &aFile)
{
    const QString target = aDir.filePath(LibraryName);
    // QFile::copy does not overwrite, so a second copy into the same directory throws.
    if (!QFile::copy(aFile, target))
        throw std::runtime_error("cannot copy " + aFile.toStdString() + " as the 7-Zip library");
    return target;
}

QString CopyLibrary(const HostDirectory &aDir)
{
    return CopyAsLibrary(aDir, QString::fromUtf8(ZLKW_SYSTEM_7Z_LIBRARY));
}

QByteArray SampleContent(qsizetype aSize, std::uint32_t aSeed)
{
    static const char *const Names[] = {"rice", "soy sauce", "green tea", "noodles", "tofu", "eggs", "apples"};
    QByteArray content;
    // The last row may run past aSize before it is cut; a row stays under 64 bytes, so the buffer
    // need not grow.
    content.reserve(aSize + 64);
    std::uint32_t state = aSeed;
    for (int row = 0; content.size() < aSize; ++row) {
        // Numerical Recipes' LCG: cheap, fixed, and enough to vary records.
        state = state * 1664525u + 1013904223u;
        // The state wraps at 32 bits by design. Seed 1 gives 1015568748 first, hence "row
        // 0;tofu;73046;3c88596c".
        content += "row " + QByteArray::number(row) + ";" + Names[(state >> 8) % 7] + ";"
            + QByteArray::number((state >> 4) % 100000) + ";" + QByteArray::number(state, 16) + "\n";
    }
    content.truncate(aSize);
    return content;
}

QString ExceptionMessage(const std::function<void()> &aAction)
{
    try {
        aAction();
    } catch (const Exception &error) {
        // Other exception types pass through to the caller.
        return error.message();
    }
    return u"(no exception)"_s;
}

} // namespace SevenZipFixture
