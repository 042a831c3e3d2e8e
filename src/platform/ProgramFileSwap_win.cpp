#include "platform/ProgramFileSwap.h"

#include "common/Exception.h"

#include <QDir>

#include <windows.h>

using namespace Qt::StringLiterals;

// A running program's file cannot be overwritten or deleted, but it can be
// renamed: the old program moves aside to the backup's name, the new one
// moves into its place. Between the two renames, which MOVEFILE_WRITE_THROUGH
// makes durable, the program's name is free; a failure of the second puts
// the old program back. A backup that cannot be replaced (a folder, say)
// fails the first, before anything has changed.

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

QString systemError(const QString &action, DWORD error)
{
    return action + u": "_s + qt_error_string(static_cast<int>(error));
}

[[noreturn]] void fail(const QString &action, const QString &newFile)
{
    const QString message = systemError(action, ::GetLastError());
    ::DeleteFileW(nativeName(newFile).c_str());
    throw Exception(message);
}

} // namespace

void swapProgramFile(const QString &aProgramFile, const QString &aNewFile, const QString &aBackupFile)
{
    if (!move(aProgramFile, aBackupFile))
        fail(u"Cannot keep "_s + aProgramFile + u" as "_s + aBackupFile, aNewFile);
    if (!move(aNewFile, aProgramFile)) {
        const DWORD error = ::GetLastError();
        move(aBackupFile, aProgramFile);
        ::SetLastError(error);
        fail(u"Cannot replace "_s + aProgramFile, aNewFile);
    }
}

// The new program moves aside first: its name cannot be replaced while it
// runs, a start that puts the old program back runs from it. The kept one
// then gets the free name as a second name (NTFS hard links), or moves there.
void restoreProgramFile(const QString &aProgramFile, const QString &aBackupFile, const QString &aAsideFile)
{
    if (!move(aProgramFile, aAsideFile))
        throw Exception(systemError(u"Cannot move "_s + aProgramFile + u" aside to "_s + aAsideFile, ::GetLastError()));
    if (!::CreateHardLinkW(nativeName(aProgramFile).c_str(), nativeName(aBackupFile).c_str(), nullptr)
        && !move(aBackupFile, aProgramFile)) {
        const QString message
            = systemError(u"Cannot put "_s + aBackupFile + u" back as "_s + aProgramFile, ::GetLastError());
        move(aAsideFile, aProgramFile);
        throw Exception(message);
    }
    // Still running, it stays until the next update clears it away.
    ::DeleteFileW(nativeName(aAsideFile).c_str());
}
