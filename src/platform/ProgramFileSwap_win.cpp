#include "platform/ProgramFileSwap.h"

#include "common/Exception.h"

#include <QDir>

#include <windows.h>

using namespace Qt::StringLiterals;

// A running program's file cannot be overwritten or deleted, but it can be
// renamed: the old program moves aside to the backup's name, the new one
// moves into its place. Between the two renames, which MOVEFILE_WRITE_THROUGH
// makes durable, the program's name is free; a failure of the second puts
// the old program back.

namespace {

std::wstring nativeName(const QString &file)
{
    return QDir::toNativeSeparators(file).toStdWString();
}

bool move(const QString &from, const QString &to)
{
    return ::MoveFileExW(nativeName(from).c_str(), nativeName(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != 0;
}

[[noreturn]] void fail(const QString &action, const QString &newFile)
{
    const QString message = action + u": "_s + qt_error_string(static_cast<int>(::GetLastError()));
    ::DeleteFileW(nativeName(newFile).c_str());
    throw Exception(message);
}

} // namespace

void swapProgramFile(const QString &aProgramFile, const QString &aNewFile, const QString &aBackupFile)
{
    if (!move(aProgramFile, aBackupFile))
        fail(u"Cannot keep "_s + aProgramFile + u" as a backup"_s, aNewFile);
    if (!move(aNewFile, aProgramFile)) {
        const DWORD error = ::GetLastError();
        move(aBackupFile, aProgramFile);
        ::SetLastError(error);
        fail(u"Cannot replace "_s + aProgramFile, aNewFile);
    }
}
