#include "platform/NoReplaceRename.h"

#include <QDir>

#include <windows.h>

QString NoReplaceRename::rename(const QString &from, const QString &to)
{
    // Without MOVEFILE_REPLACE_EXISTING (and MOVEFILE_COPY_ALLOWED) the
    // move fails on any existing name and never copies.
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    if (MoveFileExW(source.c_str(), target.c_str(), 0))
        return {};
    return qt_error_string(static_cast<int>(GetLastError()));
}
