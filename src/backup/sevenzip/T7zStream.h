#pragma once

#include "backup/sevenzip/ComPtr.h"
#include "backup/sevenzip/SevenZipInterfaces.h"

#include <QString>

#include <atomic>
#include <cstdint>

// A file as the library reads or writes it. A stream opened for reading
// answers only the input interfaces, one created for writing only the
// output ones. The library calls it from its worker threads, and takes
// the last reference there too.
class T7zStream final : public SevenZip::IInStream, public SevenZip::IStreamGetSize, public SevenZip::IOutStream
{
public:
    // The file opened for reading only. Errors come back as the library
    // words system errors, since the library passes them on unchanged.
    static SevenZip::HRESULT SEVENZIP_CALL Open(const QString &aFileName, ComPtr<T7zStream> &oStream) noexcept;
    // The file created, or emptied when it exists; throws an Exception
    // naming the file and the system's reason when that fails.
    static ComPtr<T7zStream> Create(const QString &aFileName);

    SevenZip::HRESULT SEVENZIP_CALL QueryInterface(const SevenZip::GUID &aIid, void **oObject) noexcept override;
    SevenZip::ULONG SEVENZIP_CALL AddRef() noexcept override;
    SevenZip::ULONG SEVENZIP_CALL Release() noexcept override;

    SevenZip::HRESULT SEVENZIP_CALL Read(void *aData, SevenZip::UInt32 aSize,
                                         SevenZip::UInt32 *oProcessed) noexcept override;
    SevenZip::HRESULT SEVENZIP_CALL Write(const void *aData, SevenZip::UInt32 aSize,
                                          SevenZip::UInt32 *oProcessed) noexcept override;
    SevenZip::HRESULT SEVENZIP_CALL Seek(SevenZip::Int64 aOffset, SevenZip::UInt32 aOrigin,
                                         SevenZip::UInt64 *oPosition) noexcept override;
    SevenZip::HRESULT SEVENZIP_CALL SetSize(SevenZip::UInt64 aSize) noexcept override;
    SevenZip::HRESULT SEVENZIP_CALL GetSize(SevenZip::UInt64 *oSize) noexcept override;

private:
    enum class Access { Read, Write };

    T7zStream(std::intptr_t aHandle, Access aAccess) noexcept;
    ~T7zStream();

    static SevenZip::HRESULT OpenHandle(const QString &aFileName, Access aAccess, std::intptr_t &oHandle) noexcept;
    static void CloseHandle(std::intptr_t aHandle) noexcept;

    std::atomic<SevenZip::ULONG> m_refCount{1};
    std::intptr_t m_handle;
    Access m_access;
};
