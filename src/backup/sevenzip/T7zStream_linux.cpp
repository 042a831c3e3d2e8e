/*
 * Does the file work of T7zStream with POSIX calls. OpenHandle yields a descriptor, widened to the
 * intptr_t kept in m_handle, and Descriptor narrows it again for each call. Read, Write and Seek
 * share the descriptor's one file offset, so their order matters, whereas SetSize and GetSize
 * neither use nor move it. A failed call returns LastErrorResult() at once, before another call
 * can change errno.
 */
#include "backup/sevenzip/T7zStream.h"

#include "backup/sevenzip/OleError.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace {

int Descriptor(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

bool SeekWhence(SevenZip::UInt32 origin, int &oWhence)
{
    switch (origin) {
    case SevenZip::SeekOrigin::Set:
        oWhence = SEEK_SET;
        return true;
    case SevenZip::SeekOrigin::Current:
        oWhence = SEEK_CUR;
        return true;
    case SevenZip::SeekOrigin::End:
        oWhence = SEEK_END;
        return true;
    // An unknown origin is refused here, which lets Seek tie a later EINVAL to the position alone.
    default:
        return false;
    }
}

} // namespace

SevenZip::HRESULT T7zStream::OpenHandle(const QString &aFileName, Access aAccess, std::intptr_t &oHandle) noexcept
{
    try {
        const int flags = aAccess == Access::Read ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
        int descriptor = -1;
        // An archive holds the data it was made from: its owner's alone.
        do {
            // O_CLOEXEC keeps the descriptor out of programs started meanwhile. A signal may
            // interrupt open, which is then simply tried again.
            descriptor = ::open(QFile::encodeName(aFileName).constData(), flags | O_CLOEXEC, 0600);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor < 0)
            return LastErrorResult();
        oHandle = descriptor;
        return SevenZip::Result::Ok;
    } catch (...) {
        // encodeName allocates and may throw, which must not leave a noexcept method.
        return SevenZip::Result::OutOfMemory;
    }
}

void T7zStream::CloseHandle(std::intptr_t aHandle) noexcept
{
    ::close(Descriptor(aHandle));
}

SevenZip::HRESULT SEVENZIP_CALL T7zStream::Read(void *aData, SevenZip::UInt32 aSize,
                                                SevenZip::UInt32 *oProcessed) noexcept
{
    if (oProcessed != nullptr)
        *oProcessed = 0;
    ssize_t count = -1;
    do {
        count = ::read(Descriptor(m_handle), aData, aSize);
    } while (count < 0 && errno == EINTR);
    // A count of 0 is no error: it is the end of the file, reported as Ok with nothing processed.
    // Fewer bytes than asked for are passed on as they are.
    if (count < 0)
        return LastErrorResult();
    if (oProcessed != nullptr)
        *oProcessed = static_cast<SevenZip::UInt32>(count);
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
        // Each round goes on where the last one stopped: with aSize 10 and 6 bytes taken, the next
        // call writes 4 bytes from bytes + 6.
        const ssize_t count = ::write(Descriptor(m_handle), bytes + done, aSize - done);
        if (count < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a failure, since repeating it could loop forever.
        if (count <= 0) {
            result = count < 0 ? LastErrorResult() : SevenZip::Result::Fail;
            break;
        }
        done += static_cast<SevenZip::UInt32>(count);
    }
    // Set after a failure too, to the bytes written before it.
    if (oProcessed != nullptr)
        *oProcessed = done;
    return result;
}

SevenZip::HRESULT SEVENZIP_CALL T7zStream::Seek(SevenZip::Int64 aOffset, SevenZip::UInt32 aOrigin,
                                                SevenZip::UInt64 *oPosition) noexcept
{
    int whence = SEEK_SET;
    if (!SeekWhence(aOrigin, whence))
        return SevenZip::Result::InvalidFunction;
    const off_t position = ::lseek(Descriptor(m_handle), aOffset, whence);
    // Offset -10 from Current at position 4 would land at -6; lseek then fails with EINVAL and the
    // offset stays at 4.
    if (position < 0)
        return errno == EINVAL ? SevenZip::Result::NegativeSeek : LastErrorResult();
    if (oPosition != nullptr)
        *oPosition = static_cast<SevenZip::UInt64>(position);
    return SevenZip::Result::Ok;
}

SevenZip::HRESULT SEVENZIP_CALL T7zStream::SetSize(SevenZip::UInt64 aSize) noexcept
{
    // A larger value would turn negative in the cast to off_t.
    if (aSize > static_cast<SevenZip::UInt64>(std::numeric_limits<off_t>::max()))
        return SevenZip::Result::InvalidArgument;
    if (::ftruncate(Descriptor(m_handle), static_cast<off_t>(aSize)) != 0)
        return LastErrorResult();
    return SevenZip::Result::Ok;
}

SevenZip::HRESULT SEVENZIP_CALL T7zStream::GetSize(SevenZip::UInt64 *oSize) noexcept
{
    if (oSize == nullptr)
        return SevenZip::Result::Pointer;
    // The keyword struct is needed because stat also names a function; the empty braces zero the
    // members.
    struct stat info
    {
    };
    if (::fstat(Descriptor(m_handle), &info) != 0)
        return LastErrorResult();
    *oSize = static_cast<SevenZip::UInt64>(info.st_size);
    return SevenZip::Result::Ok;
}
