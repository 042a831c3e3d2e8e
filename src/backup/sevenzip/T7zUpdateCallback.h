#pragma once

#include "backup/sevenzip/ComPtr.h"
#include "backup/sevenzip/SevenZipInterfaces.h"
#include "backup/sevenzip/T7zBatchItem.h"
#include "backup/sevenzip/T7zProgress.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <vector>

// What the library asks while it writes a new archive: every item is new
// (new data, new properties, no index in an old archive), and there is no
// password. GetStream and SetOperationResult arrive on a library worker
// thread, the rest on the caller's.
class T7zUpdateCallback final : public SevenZip::IArchiveUpdateCallback, public SevenZip::ICryptoGetTextPassword2
{
public:
    using ProgressCallback = T7zProgress::Callback;

    // aItems must outlive the UpdateItems call the callback serves.
    static ComPtr<T7zUpdateCallback> Create(const std::vector<T7zBatchItem> &aItems, ProgressCallback aProgress);

    // An exception the progress callback threw; it aborted the update and
    // is the failure to report once UpdateItems has returned.
    std::exception_ptr TakeFailure() { return m_progress.TakeFailure(); }

    SevenZip::HRESULT SEVENZIP_CALL QueryInterface(const SevenZip::GUID &aIid, void **oObject) noexcept override;
    SevenZip::ULONG SEVENZIP_CALL AddRef() noexcept override;
    SevenZip::ULONG SEVENZIP_CALL Release() noexcept override;

    SevenZip::HRESULT SEVENZIP_CALL SetTotal(SevenZip::UInt64 aTotal) noexcept override
    {
        m_progress.SetTotal(aTotal);
        return SevenZip::Result::Ok;
    }
    SevenZip::HRESULT SEVENZIP_CALL SetCompleted(const SevenZip::UInt64 *aDone) noexcept override
    {
        return m_progress.SetCompleted(aDone);
    }

    SevenZip::HRESULT SEVENZIP_CALL GetUpdateItemInfo(SevenZip::UInt32 aIndex, SevenZip::Int32 *oNewData,
                                                      SevenZip::Int32 *oNewProps,
                                                      SevenZip::UInt32 *oIndexInArchive) noexcept override;
    SevenZip::HRESULT SEVENZIP_CALL GetProperty(SevenZip::UInt32 aIndex, SevenZip::PROPID aPropId,
                                                SevenZip::PROPVARIANT *oValue) noexcept override;
    SevenZip::HRESULT SEVENZIP_CALL GetStream(SevenZip::UInt32 aIndex,
                                              SevenZip::ISequentialInStream **oStream) noexcept override;
    SevenZip::HRESULT SEVENZIP_CALL SetOperationResult(SevenZip::Int32 aOperationResult) noexcept override;

    SevenZip::HRESULT SEVENZIP_CALL CryptoGetTextPassword2(SevenZip::Int32 *oPasswordIsDefined,
                                                           SevenZip::BSTR *oPassword) noexcept override;

private:
    T7zUpdateCallback(const std::vector<T7zBatchItem> &aItems, ProgressCallback aProgress);
    ~T7zUpdateCallback() = default;

    SevenZip::PROPVARIANT PropertyOf(const T7zBatchItem &aItem, SevenZip::PROPID aPropId) const;

    std::atomic<SevenZip::ULONG> m_refCount{1};
    const std::vector<T7zBatchItem> &m_items;
    T7zProgress m_progress;
};
