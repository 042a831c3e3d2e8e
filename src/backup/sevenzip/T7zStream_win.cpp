/*
 * Does the file work of T7zStream with Win32 calls. OpenHandle stores the HANDLE as an intptr_t,
 * which spares the header <windows.h>, and FileHandle turns it back for each call. Read, Write and
 * Seek share the handle's one file pointer; SetSize has to move it for a moment, so no other call
 * may use the stream in between. Failures return LastErrorResult() before a further Win32 call can
 * replace the last error.
 */
#include "backup/sevenzip/T7zStream.h"

#include "backup/sevenzip/OleError.h"

#include <QDir>

#include <windows.h>

namespace {

HANDLE FileHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

bool MoveMethod(SevenZip::UInt32 origin, DWORD &oMethod)
{
    switch (origin) {
    case SevenZip::SeekOrigin::Set:
        oMethod = FILE_BEGIN;
        return true;
    case SevenZip::SeekOrigin::Current:
        oMethod = FILE_CURRENT;
        return true;
    case SevenZip::SeekOrigin::End:
        oMethod = FILE_END;
        return true;
    default:
        return false;
    }
}

// SetFilePointerEx takes its distance as this union, by value, so the 64-bit number has to be
// wrapped first.
LARGE_INTEGER LargeInteger(SevenZip::Int64 value)
{
    LARGE_INTEGER result{};
    result.QuadPart = value;
    return result;
}

} // namespace

// A source is read while others may go on using it (a database in use);
// an archive being written may only be read meanwhile. Without security
// attributes the handle is not inherited by programs started meanwhile.
SevenZip::HRESULT T7zStream::OpenHandle(const QString &aFileName, Access aAccess, std::intptr_t &oHandle) noexcept
{
    try {
        const QString path = QDir::toNativeSeparators(aFileName);
        const bool reading = aAccess == Access::Read;
        // Sharing leaves out FILE_SHARE_DELETE in both modes, so others cannot delete or rename
        // the file while the stream is open. CREATE_ALWAYS empties an existing file, while
        // OPEN_EXISTING fails when there is none.
        const HANDLE handle
            = ::CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), reading ? GENERIC_READ : GENERIC_WRITE,
                            reading ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ, nullptr,
                            reading ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // CreateFileW marks failure with INVALID_HANDLE_VALUE, not with null.
        if (handle == INVALID_HANDLE_VALUE)
            return LastErrorResult();
        oHandle = reinterpret_cast<std::intptr_t>(handle);
        return SevenZip::Result::Ok;
    } catch (...) {
        // Converting the path allocates and may throw, which must not leave a noexcept method.
        return SevenZip::Result::OutOfMemory;
    }
}

// The leading :: is needed: without it the name would find this member instead of the Win32
// function.
void T7zStream::CloseHandle(std::intptr_t aHandle) noexcept
{
    ::CloseHandle(FileHandle(aHandle));
}

SevenZip::HRESULT SEVENZIP_CALL T7zStream::Read(void *aData, SevenZip::UInt32 aSize,
                                                SevenZip::UInt32 *oProcessed) noexcept
{
    if (oProcessed != nullptr)
        *oProcessed = 0;
    DWORD count = 0;
    // At the end of the file ReadFile succeeds with a count of 0, which goes back as Ok with
    // nothing processed.
    if (!::ReadFile(FileHandle(m_handle), aData, aSize, &count, nullptr))
        return LastErrorResult();
    if (oProcessed != nullptr)
        *oProcessed = count;
    return SevenZip::Result::Ok;
}

// Writes everything or fails: the library does not retry short writes.
SevenZip::HRESULT SEVENZIP_CALL T7zStream::Write(const void *aData, SevenZip::UInt32 aSize,
                                                 SevenZip::UInt32 *oProcessed) noexcept
{
    const auto *bytes = static_cast<const char *>(aData);
    SevenZip::UInt32 done = 0;
    SevenZip::HRESULT result = SevenZip::Result::Ok;
    while (done < aSize) {
        DWORD count = 0;
        // Each round goes on where the last one stopped: with aSize 10 and 6 bytes taken, the next
        // call writes 4 bytes from bytes + 6.
        if (!::WriteFile(FileHandle(m_handle), bytes + done, aSize - done, &count, nullptr)) {
            result = LastErrorResult();
            break;
        }
        // Success without progress would repeat the same call forever, so it ends as a failure.
        if (count == 0) {
            result = SevenZip::Result::Fail;
            break;
        }
        done += count;
    }
    // Set after a failure too, to the bytes written before it.
    if (oProcessed != nullptr)
        *oProcessed = done;
    return result;
}

// A position before the start fails with ERROR_NEGATIVE_SEEK, which is
// the library's NegativeSeek in HRESULT form, and leaves the position.
SevenZip::HRESULT SEVENZIP_CALL T7zStream::Seek(SevenZip::Int64 aOffset, SevenZip::UInt32 aOrigin,
                                                SevenZip::UInt64 *oPosition) noexcept
{
    DWORD method = FILE_BEGIN;
    if (!MoveMethod(aOrigin, method))
        return SevenZip::Result::InvalidFunction;
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(FileHandle(m_handle), LargeInteger(aOffset), &position, method))
        return LastErrorResult();
    if (oPosition != nullptr)
        *oPosition = static_cast<SevenZip::UInt64>(position.QuadPart);
    return SevenZip::Result::Ok;
}

// SetEndOfFile cuts at the file position; the position is put back
// afterwards, as ftruncate and 7-Zip's own file streams leave it.
SevenZip::HRESULT SEVENZIP_CALL T7zStream::SetSize(SevenZip::UInt64 aSize) noexcept
{
    // File positions are signed, so a size above 2^63 - 1 turns negative in the cast and is
    // refused before the pointer moves.
    if (static_cast<SevenZip::Int64>(aSize) < 0)
        return SevenZip::Result::InvalidArgument;
    const HANDLE handle = FileHandle(m_handle);
    LARGE_INTEGER position{};
    // Moving by 0 from the current position only reads it. With the pointer at 100 and aSize 40,
    // the file is cut at 40 and the pointer returns to 100, now past the end.
    if (!::SetFilePointerEx(handle, LargeInteger(0), &position, FILE_CURRENT)
        || !::SetFilePointerEx(handle, LargeInteger(static_cast<SevenZip::Int64>(aSize)), nullptr, FILE_BEGIN))
        return LastErrorResult();
    // The result is taken before the pointer is put back, as that call could replace the last
    // error.
    const SevenZip::HRESULT result = ::SetEndOfFile(handle) ? SevenZip::Result::Ok : LastErrorResult();
    // A failed return of the pointer is reported only when the cut succeeded; otherwise the first
    // error stands.
    if (!::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) && result == SevenZip::Result::Ok)
        return LastErrorResult();
    return result;
}

SevenZip::HRESULT SEVENZIP_CALL T7zStream::GetSize(SevenZip::UInt64 *oSize) noexcept
{
    if (oSize == nullptr)
        return SevenZip::Result::Pointer;
    // GetFileSizeEx leaves the file pointer alone, so asking for the size does not disturb
    // reading.
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(FileHandle(m_handle), &size))
        return LastErrorResult();
    *oSize = static_cast<SevenZip::UInt64>(size.QuadPart);
    return SevenZip::Result::Ok;
}
