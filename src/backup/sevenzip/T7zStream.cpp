/*
 * Creates the streams and ends them by COM reference counting; the file calls themselves are made
 * by members defined per platform. Open and Create both get a raw handle from OpenHandle and wrap
 * it in a T7zStream, whose destructor closes it. Until the object exists nobody owns the handle,
 * so each must close it itself if the allocation fails. Open reports errors as results, Create as
 * exceptions.
 */
#include "backup/sevenzip/T7zStream.h"

#include "common/Exception.h"

#include "backup/sevenzip/OleError.h"

#include <new>

using namespace Qt::StringLiterals;

T7zStream::T7zStream(std::intptr_t aHandle, Access aAccess) noexcept
    : m_handle(aHandle)
    , m_access(aAccess)
{
}

T7zStream::~T7zStream()
{
    CloseHandle(m_handle);
}

SevenZip::HRESULT SEVENZIP_CALL T7zStream::Open(const QString &aFileName, ComPtr<T7zStream> &oStream) noexcept
{
    std::intptr_t handle = 0;
    const SevenZip::HRESULT result = OpenHandle(aFileName, Access::Read, handle);
    if (result != SevenZip::Result::Ok)
        return result;
    // Open is noexcept, so the allocation has to yield null instead of throwing. A failed
    // OpenHandle has already returned above, leaving oStream as it was.
    oStream = ComPtr<T7zStream>(new (std::nothrow) T7zStream(handle, Access::Read));
    if (oStream)
        return SevenZip::Result::Ok;
    CloseHandle(handle);
    return SevenZip::Result::OutOfMemory;
}

ComPtr<T7zStream> T7zStream::Create(const QString &aFileName)
{
    std::intptr_t handle = 0;
    const SevenZip::HRESULT result = OpenHandle(aFileName, Access::Write, handle);
    if (result != SevenZip::Result::Ok)
        throw Exception(u"Cannot create file \"%1\". %2"_s.arg(aFileName, SysErrorMessage(result)));
    ComPtr<T7zStream> stream(new (std::nothrow) T7zStream(handle, Access::Write));
    // With a throwing new the exception would leave before the handle could be closed.
    if (!stream) {
        CloseHandle(handle);
        throw std::bad_alloc();
    }
    return stream;
}

SevenZip::HRESULT SEVENZIP_CALL T7zStream::QueryInterface(const SevenZip::GUID &aIid, void **oObject) noexcept
{
    if (oObject == nullptr)
        return SevenZip::Result::Pointer;
    *oObject = nullptr;
    // m_access is set only in the constructor, so a stream gives the same answers, and the same
    // IUnknown pointer, all its life, as COM requires.
    if (m_access == Access::Read) {
        if (aIid == SevenZip::IUnknown::Iid || aIid == SevenZip::ISequentialInStream::Iid)
            *oObject = static_cast<SevenZip::ISequentialInStream *>(this);
        else if (aIid == SevenZip::IInStream::Iid)
            *oObject = static_cast<SevenZip::IInStream *>(this);
        else if (aIid == SevenZip::IStreamGetSize::Iid)
            *oObject = static_cast<SevenZip::IStreamGetSize *>(this);
    } else {
        if (aIid == SevenZip::IUnknown::Iid || aIid == SevenZip::ISequentialOutStream::Iid)
            *oObject = static_cast<SevenZip::ISequentialOutStream *>(this);
        else if (aIid == SevenZip::IOutStream::Iid)
            *oObject = static_cast<SevenZip::IOutStream *>(this);
    }
    if (*oObject == nullptr)
        return SevenZip::Result::NoInterface;
    AddRef();
    return SevenZip::Result::Ok;
}

SevenZip::ULONG SEVENZIP_CALL T7zStream::AddRef() noexcept
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

SevenZip::ULONG SEVENZIP_CALL T7zStream::Release() noexcept
{
    // acq_rel makes the other threads' last uses of the stream visible to the one that deletes it.
    // The count is kept in a local because the member is gone after the delete.
    const SevenZip::ULONG left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}
