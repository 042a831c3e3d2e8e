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

    SevenZip::HRESULT QueryInterface(const SevenZip::GUID &aIid, void **oObject) noexcept override;
    SevenZip::ULONG AddRef() noexcept override;
    SevenZip::ULONG Release() noexcept override;

    SevenZip::HRESULT SetTotal(const SevenZip::UInt64 *, const SevenZip::UInt64 *) noexcept override
    {
        return SevenZip::Result::Ok;
    }
    SevenZip::HRESULT SetCompleted(const SevenZip::UInt64 *, const SevenZip::UInt64 *) noexcept override
    {
        return SevenZip::Result::Ok;
    }
    SevenZip::HRESULT CryptoGetTextPassword(SevenZip::BSTR *oPassword) noexcept override;

private:
    T7zOpenCallback() = default;
    ~T7zOpenCallback() = default;

    std::atomic<SevenZip::ULONG> m_refCount{1};
    std::atomic_bool m_passwordAsked = false;
};
