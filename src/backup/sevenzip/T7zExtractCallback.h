#pragma once

#include "backup/sevenzip/ComPtr.h"
#include "backup/sevenzip/SevenZipInterfaces.h"
#include "backup/sevenzip/T7zProgress.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

// What the library asks while it decodes one item: where its bytes go
// (this object is also that stream, handing them to a sink and counting
// them), and how the item ended. The library may call it from a worker
// thread.
class T7zExtractCallback final : public SevenZip::IArchiveExtractCallback, public SevenZip::ISequentialOutStream
{
public:
    using Sink = std::function<void(const QByteArray &aBytes)>;
    using ProgressCallback = T7zProgress::Callback;

    static ComPtr<T7zExtractCallback> Create(Sink aSink, ProgressCallback aProgress);

    // The item's outcome (SevenZip::OperationResult); -1 until the library reports it.
    SevenZip::Int32 OperationResult() const { return m_result; }
    std::uint64_t BytesWritten() const { return m_written; }
    // An exception the sink or the progress callback threw; it aborted the
    // extraction and is the failure to report once Extract has returned.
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
    SevenZip::HRESULT SEVENZIP_CALL GetStream(SevenZip::UInt32 aIndex, SevenZip::ISequentialOutStream **oStream,
                                              SevenZip::Int32 aAskExtractMode) noexcept override;
    SevenZip::HRESULT SEVENZIP_CALL PrepareOperation(SevenZip::Int32 aAskExtractMode) noexcept override;
    SevenZip::HRESULT SEVENZIP_CALL SetOperationResult(SevenZip::Int32 aOperationResult) noexcept override;

    SevenZip::HRESULT SEVENZIP_CALL Write(const void *aData, SevenZip::UInt32 aSize,
                                          SevenZip::UInt32 *oProcessed) noexcept override;

private:
    T7zExtractCallback(Sink aSink, ProgressCallback aProgress);
    ~T7zExtractCallback() = default;

    std::atomic<SevenZip::ULONG> m_refCount{1};
    Sink m_sink;
    T7zProgress m_progress;
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<SevenZip::Int32> m_result{-1};
};
