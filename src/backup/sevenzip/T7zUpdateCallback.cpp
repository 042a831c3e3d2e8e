/*
 * Answers 7-Zip's questions about the items of a new archive, each known by its index in m_items.
 * For an index the library can ask whether the item is new, what its properties are and for a
 * stream of its contents, which GetStream opens only then. The items are held by reference and not
 * changed here, so the vector must keep its order and size during the update. As the methods are
 * noexcept, failures go back as results.
 */
#include "backup/sevenzip/T7zUpdateCallback.h"

#include "backup/sevenzip/PropVariant.h"
#include "backup/sevenzip/T7zStream.h"

#include <new>
#include <utility>

T7zUpdateCallback::T7zUpdateCallback(const std::vector<T7zBatchItem> &aItems, ProgressCallback aProgress)
    : m_items(aItems)
    , m_progress(std::move(aProgress))
{
}

ComPtr<T7zUpdateCallback> T7zUpdateCallback::Create(const std::vector<T7zBatchItem> &aItems, ProgressCallback aProgress)
{
    // A plain new will do here: no handle is waiting to be closed, so bad_alloc may go straight to
    // the caller.
    return ComPtr<T7zUpdateCallback>(new T7zUpdateCallback(aItems, std::move(aProgress)));
}

SevenZip::HRESULT SEVENZIP_CALL T7zUpdateCallback::QueryInterface(const SevenZip::GUID &aIid, void **oObject) noexcept
{
    if (oObject == nullptr)
        return SevenZip::Result::Pointer;
    *oObject = nullptr;
    // One pointer serves all three ids, because IArchiveUpdateCallback extends IProgress, which
    // extends IUnknown. IUnknown must give the same pointer each time, since COM compares objects
    // by it.
    if (aIid == SevenZip::IUnknown::Iid || aIid == SevenZip::IProgress::Iid
        || aIid == SevenZip::IArchiveUpdateCallback::Iid)
        *oObject = static_cast<SevenZip::IArchiveUpdateCallback *>(this);
    else if (aIid == SevenZip::ICryptoGetTextPassword2::Iid)
        *oObject = static_cast<SevenZip::ICryptoGetTextPassword2 *>(this);
    else
        return SevenZip::Result::NoInterface;
    // Reached only when an interface was found: the caller must Release what it gets, and a
    // refusal leaves the count alone.
    AddRef();
    return SevenZip::Result::Ok;
}

SevenZip::ULONG SEVENZIP_CALL T7zUpdateCallback::AddRef() noexcept
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

SevenZip::ULONG SEVENZIP_CALL T7zUpdateCallback::Release() noexcept
{
    // acq_rel lets the deleting thread see what the others did last with the object; the count is
    // copied because the member dies with it.
    const SevenZip::ULONG left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

SevenZip::HRESULT SEVENZIP_CALL T7zUpdateCallback::GetUpdateItemInfo(SevenZip::UInt32 aIndex, SevenZip::Int32 *oNewData,
                                                                     SevenZip::Int32 *oNewProps,
                                                                     SevenZip::UInt32 *oIndexInArchive) noexcept
{
    // Valid indexes run from 0 to size() - 1, so an empty batch refuses every index.
    if (aIndex >= m_items.size())
        return SevenZip::Result::InvalidArgument;
    // 1 stands for true in these flags. An output the caller passes as null is skipped.
    if (oNewData != nullptr)
        *oNewData = 1;
    if (oNewProps != nullptr)
        *oNewProps = 1;
    // No item comes from an existing archive.
    if (oIndexInArchive != nullptr)
        *oIndexInArchive = 0xFFFFFFFFu;
    return SevenZip::Result::Ok;
}

SevenZip::HRESULT SEVENZIP_CALL T7zUpdateCallback::GetProperty(SevenZip::UInt32 aIndex, SevenZip::PROPID aPropId,
                                                               SevenZip::PROPVARIANT *oValue) noexcept
{
    if (oValue == nullptr)
        return SevenZip::Result::Pointer;
    if (aIndex >= m_items.size())
        return SevenZip::Result::InvalidArgument;
    // Making a value may allocate, as for the path's string. When that throws, the assignment has
    // not happened and *oValue is as the caller left it.
    try {
        // The library owns the value from here on, a BSTR included.
        *oValue = PropertyOf(m_items[aIndex], aPropId);
        return SevenZip::Result::Ok;
    } catch (const std::bad_alloc &) {
        return SevenZip::Result::OutOfMemory;
    }
}

SevenZip::PROPVARIANT T7zUpdateCallback::PropertyOf(const T7zBatchItem &aItem, SevenZip::PROPID aPropId) const
{
    switch (aPropId) {
    case SevenZip::PropId::Path:
        return PropVariant::FromString(aItem.path);
    case SevenZip::PropId::Size:
        // The recorded size comes from the bytes read, but the declared one
        // sizes the dictionary: it must be the real size.
        return PropVariant::FromUInt64(aItem.size);
    case SevenZip::PropId::Attrib:
        return PropVariant::FromUInt32(aItem.attributes);
    case SevenZip::PropId::MTime:
        return PropVariant::FromFileTime(aItem.lastWriteTime);
    // The creation time is optional; an item without one gives an empty value (vt 0) instead of a
    // made-up date.
    case SevenZip::PropId::CTime:
        return aItem.creationTime ? PropVariant::FromFileTime(*aItem.creationTime) : SevenZip::PROPVARIANT{};
    case SevenZip::PropId::IsDir:
        return PropVariant::FromBool(aItem.isDir);
    case SevenZip::PropId::IsAnti:
        return PropVariant::FromBool(aItem.isAnti);
    // An empty value with an Ok result tells the library that the item does not have the property;
    // an error would fail the update.
    default:
        return SevenZip::PROPVARIANT{};
    }
}

// A source that cannot be opened fails the archive with the system's
// reason; S_FALSE would leave a valid archive without the entry.
SevenZip::HRESULT SEVENZIP_CALL T7zUpdateCallback::GetStream(SevenZip::UInt32 aIndex,
                                                             SevenZip::ISequentialInStream **oStream) noexcept
{
    if (oStream == nullptr)
        return SevenZip::Result::Pointer;
    *oStream = nullptr;
    if (aIndex >= m_items.size())
        return SevenZip::Result::InvalidArgument;
    // The file is opened only when the library asks for it, so a long batch does not hold all its
    // sources open at once.
    ComPtr<T7zStream> stream;
    const SevenZip::HRESULT result = T7zStream::Open(m_items[aIndex].sourceFile, stream);
    // The stream has to outlive this method, so detach() hands the reference on to the library,
    // whose Release then closes the file. After a failed open *oStream stays null.
    if (result == SevenZip::Result::Ok)
        *oStream = static_cast<SevenZip::IInStream *>(stream.detach());
    return result;
}

SevenZip::HRESULT SEVENZIP_CALL T7zUpdateCallback::SetOperationResult(SevenZip::Int32) noexcept
{
    // The outcome of the item is not looked at; Ok lets the library go on to the next.
    return SevenZip::Result::Ok;
}

SevenZip::HRESULT SEVENZIP_CALL T7zUpdateCallback::CryptoGetTextPassword2(SevenZip::Int32 *oPasswordIsDefined,
                                                                          SevenZip::BSTR *oPassword) noexcept
{
    // Both outputs are set, so the caller never reads an old value, and a null string leaves it
    // nothing to free.
    if (oPasswordIsDefined != nullptr)
        *oPasswordIsDefined = 0;
    if (oPassword != nullptr)
        *oPassword = nullptr;
    return SevenZip::Result::Ok;
}
