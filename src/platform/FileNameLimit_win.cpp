/*
 * Compares a name's length in UTF-16 units with the limit reported by the volume that holds the
 * folder.
 */
#include "platform/FileNameLimit.h"

#include <QDir>
#include <QStorageInfo>

#include <windows.h>

namespace {

// NTFS and FAT's long names, when the volume does not say.
constexpr qsizetype CommonNameMax = 255;

} // namespace

qsizetype FileNameLimit::maximum(const QString &folder)
{
    // GetVolumeInformationW requires the root to end in a backslash; toNativeSeparators() turns
    // the added slash into one.
    const std::wstring root = QDir::toNativeSeparators(QStorageInfo(folder).rootPath() + u'/').toStdWString();
    DWORD limit = 0;
    if (GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &limit, nullptr, nullptr, 0) && limit > 0)
        return static_cast<qsizetype>(limit);
    return CommonNameMax;
}

bool FileNameLimit::fits(const QString &folder, const QString &fileName)
{
    return fileName.size() <= maximum(folder);
}
