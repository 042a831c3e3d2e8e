/*
 * Lets the library reach the password interface through QueryInterface on the open callback, and
 * turns a request made there into a flag and an abort.
 */
#include "backup/sevenzip/T7zOpenCallback.h"

ComPtr<T7zOpenCallback> T7zOpenCallback::Create()
{
    return ComPtr<T7zOpenCallback>(new T7zOpenCallback());
}

SevenZip::HRESULT SEVENZIP_CALL T7zOpenCallback::QueryInterface(const SevenZip::GUID &aIid, void **oObject) noexcept
{
    if (oObject == nullptr)
        return SevenZip::Result::Pointer;
    *oObject = nullptr;
    if (aIid == SevenZip::IUnknown::Iid || aIid == SevenZip::IArchiveOpenCallback::Iid)
        *oObject = static_cast<SevenZip::IArchiveOpenCallback *>(this);
    else if (aIid == SevenZip::ICryptoGetTextPassword::Iid)
        *oObject = static_cast<SevenZip::ICryptoGetTextPassword *>(this);
    else
        return SevenZip::Result::NoInterface;
    AddRef();
    return SevenZip::Result::Ok;
}

SevenZip::ULONG SEVENZIP_CALL T7zOpenCallback::AddRef() noexcept
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

SevenZip::ULONG SEVENZIP_CALL T7zOpenCallback::Release() noexcept
{
    // Acquire-release ordering lets the thread that deletes see what the others wrote before
    // letting go; the count is kept in a local because m_refCount is gone after the delete.
    const SevenZip::ULONG left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

SevenZip::HRESULT SEVENZIP_CALL T7zOpenCallback::CryptoGetTextPassword(SevenZip::BSTR *oPassword) noexcept
{
    // Cleared so that the caller finds no stray BSTR to free after the refusal.
    if (oPassword != nullptr)
        *oPassword = nullptr;
    m_passwordAsked = true;
    return SevenZip::Result::Abort;
}
