/*
 * Passes decoded bytes to a sink: GetStream hands the library this same object as the output
 * stream, Write forwards each block, and SetOperationResult stores the outcome. Both interfaces
 * share one reference count, so a stream still held keeps the whole object alive. An exception
 * from the sink ends in Write, which leaves it with m_progress for TakeFailure.
 */
#include "backup/sevenzip/T7zExtractCallback.h"

#include <utility>

T7zExtractCallback::T7zExtractCallback(Sink aSink, ProgressCallback aProgress)
    : m_sink(std::move(aSink))
    , m_progress(std::move(aProgress))
{
}

ComPtr<T7zExtractCallback> T7zExtractCallback::Create(Sink aSink, ProgressCallback aProgress)
{
    return ComPtr<T7zExtractCallback>(new T7zExtractCallback(std::move(aSink), std::move(aProgress)));
}

SevenZip::HRESULT SEVENZIP_CALL T7zExtractCallback::QueryInterface(const SevenZip::GUID &aIid, void **oObject) noexcept
{
    if (oObject == nullptr)
        return SevenZip::Result::Pointer;
    *oObject = nullptr;
    // IUnknown is answered through this one base every time, since COM tells objects apart by
    // comparing that pointer.
    if (aIid == SevenZip::IUnknown::Iid || aIid == SevenZip::IProgress::Iid
        || aIid == SevenZip::IArchiveExtractCallback::Iid)
        *oObject = static_cast<SevenZip::IArchiveExtractCallback *>(this);
    else if (aIid == SevenZip::ISequentialOutStream::Iid)
        *oObject = static_cast<SevenZip::ISequentialOutStream *>(this);
    else
        return SevenZip::Result::NoInterface;
    AddRef();
    return SevenZip::Result::Ok;
}

SevenZip::ULONG SEVENZIP_CALL T7zExtractCallback::AddRef() noexcept
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

SevenZip::ULONG SEVENZIP_CALL T7zExtractCallback::Release() noexcept
{
    const SevenZip::ULONG left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

SevenZip::HRESULT SEVENZIP_CALL T7zExtractCallback::GetStream(SevenZip::UInt32,
                                                              SevenZip::ISequentialOutStream **oStream,
                                                              SevenZip::Int32 aAskExtractMode) noexcept
{
    if (oStream == nullptr)
        return SevenZip::Result::Pointer;
    *oStream = nullptr;
    // Ok with a null stream: the item goes on without any bytes reaching the sink.
    if (aAskExtractMode != SevenZip::ExtractMode::Extract)
        return SevenZip::Result::Ok;
    // The library releases the stream when done; without this, that would use up another holder's
    // reference.
    AddRef();
    *oStream = this;
    return SevenZip::Result::Ok;
}

SevenZip::HRESULT SEVENZIP_CALL T7zExtractCallback::PrepareOperation(SevenZip::Int32) noexcept
{
    return SevenZip::Result::Ok;
}

SevenZip::HRESULT SEVENZIP_CALL T7zExtractCallback::SetOperationResult(SevenZip::Int32 aOperationResult) noexcept
{
    m_result = aOperationResult;
    return SevenZip::Result::Ok;
}

SevenZip::HRESULT SEVENZIP_CALL T7zExtractCallback::Write(const void *aData, SevenZip::UInt32 aSize,
                                                          SevenZip::UInt32 *oProcessed) noexcept
{
    if (oProcessed != nullptr)
        *oProcessed = 0;
    try {
        // The QByteArray only borrows aData, so a sink that keeps bytes beyond the call must copy
        // them.
        if (m_sink)
            m_sink(QByteArray::fromRawData(static_cast<const char *>(aData), static_cast<qsizetype>(aSize)));
    } catch (...) {
        return m_progress.Fail();
    }
    // Counted only once the sink has returned: after blocks of 100 and 50 bytes, the second
    // throwing, m_written stays 100.
    m_written += aSize;
    if (oProcessed != nullptr)
        *oProcessed = aSize;
    return SevenZip::Result::Ok;
}
