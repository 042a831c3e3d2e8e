#pragma once

#include "backup/sevenzip/ComPtr.h"
#include "backup/sevenzip/SevenZipInterfaces.h"

#include <atomic>

// What the library asks while it opens an archive. Restoring knows no
// password: when the archive's own list of entries is encrypted the
// library asks for one here, is refused, and the question is remembered so
// the failure can be named for what it is.
class T7zOpenCallback final : public SevenZip::IArchiveOpenCallback, public SevenZip::ICryptoGetTextPassword
{
public:
    static ComPtr<T7zOpenCallback> Create();

    bool PasswordWasAsked() const { return m_passwordAsked; }

    SevenZip::HRESULT SEVENZIP_CALL QueryInterface(const SevenZip::GUID &aIid, void **oObject) noexcept override;
    SevenZip::ULONG SEVENZIP_CALL AddRef() noexcept override;
    SevenZip::ULONG SEVENZIP_CALL Release() noexcept override;

    SevenZip::HRESULT SEVENZIP_CALL SetTotal(const SevenZip::UInt64 *, const SevenZip::UInt64 *) noexcept override
    {
        return SevenZip::Result::Ok;
    }
    SevenZip::HRESULT SEVENZIP_CALL SetCompleted(const SevenZip::UInt64 *, const SevenZip::UInt64 *) noexcept override
    {
        return SevenZip::Result::Ok;
    }
    SevenZip::HRESULT SEVENZIP_CALL CryptoGetTextPassword(SevenZip::BSTR *oPassword) noexcept override;

private:
    T7zOpenCallback() = default;
    ~T7zOpenCallback() = default;

    std::atomic<SevenZip::ULONG> m_refCount{1};
    std::atomic_bool m_passwordAsked = false;
};
