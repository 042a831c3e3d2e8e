/*
 * Lays out the virtual tables through which the program and the 7-Zip library call each other. To
 * write, the program sets options through ISetProperties and calls IOutArchive::UpdateItems, which
 * calls back into IArchiveUpdateCallback for each item's properties and input stream. To read, it
 * opens an IInArchive on an IInStream and calls Extract, which asks IArchiveExtractCallback where
 * the bytes go and tells it how each item ended. Objects on both sides live by reference count,
 * and either side finds an object's further interfaces by asking QueryInterface for their Iid.
 */
#pragma once

#include "backup/sevenzip/SevenZipTypes.h"

// The object interfaces of 7-Zip's library (CPP/7zip/IStream.h, IProgress.h,
// IPassword.h, Archive/IArchive.h of 7-Zip 26.02), declared slot for slot:
// IUnknown's three methods, then each interface's own in declaration order.
// Reading archives uses IInArchive with its open and extract callbacks.
// Since 7-Zip 23, IUnknown on Linux has no virtual destructor; a virtual one
// here would shift every later slot, so the destructors are protected and
// non-virtual. The methods are noexcept: an exception must never unwind
// into the library.
namespace SevenZip {

// 7-Zip's interface ids: {23170F69-40C1-278A-0000-00gg00ss0000} (IDecl.h).
constexpr GUID InterfaceId(std::uint8_t group, std::uint8_t subId)
{
    // Group 0x03 with subId 0x01 gives {23170F69-40C1-278A-0000-000300010000}.
    return {0x23170F69, 0x40C1, 0x278A, {0x00, 0x00, 0x00, group, 0x00, subId, 0x00, 0x00}};
}

// The 7z format handler; other formats differ in Data4[5] (ArchiveExports.cpp).
constexpr GUID Format7zClassId = {0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, 0x07, 0x00, 0x00}};

struct IUnknown
{
    // A static member takes no slot and no room in the object, so the layout stays the library's.
    // ComPtr::query reads it to ask for the interface by type.
    static constexpr GUID Iid = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

    // On success the object handed out carries a reference of its own, which the receiver must
    // release.
    virtual HRESULT SEVENZIP_CALL QueryInterface(const GUID &iid, void **object) noexcept = 0;
    virtual ULONG SEVENZIP_CALL AddRef() noexcept = 0;
    virtual ULONG SEVENZIP_CALL Release() noexcept = 0;

protected:
    ~IUnknown() = default;
};

// Either call can return a failure such as Result::Abort, which is how a callback cancels the
// running operation.
struct IProgress : IUnknown
{
    static constexpr GUID Iid = InterfaceId(0x00, 0x05);

    virtual HRESULT SEVENZIP_CALL SetTotal(UInt64 total) noexcept = 0;
    virtual HRESULT SEVENZIP_CALL SetCompleted(const UInt64 *completeValue) noexcept = 0;

protected:
    ~IProgress() = default;
};

struct ISequentialInStream : IUnknown
{
    static constexpr GUID Iid = InterfaceId(0x03, 0x01);

    // A read may return fewer bytes than asked for; success with zero bytes for a nonzero size
    // means the end of the stream.
    virtual HRESULT SEVENZIP_CALL Read(void *data, UInt32 size, UInt32 *processedSize) noexcept = 0;

protected:
    ~ISequentialInStream() = default;
};

struct ISequentialOutStream : IUnknown
{
    static constexpr GUID Iid = InterfaceId(0x03, 0x02);

    // May take fewer bytes than offered, so processedSize, not size, tells how far the data got.
    virtual HRESULT SEVENZIP_CALL Write(const void *data, UInt32 size, UInt32 *processedSize) noexcept = 0;

protected:
    ~ISequentialOutStream() = default;
};

struct IInStream : ISequentialInStream
{
    static constexpr GUID Iid = InterfaceId(0x03, 0x03);

    // The offset is signed and counts from the given SeekOrigin: -32 with End lands 32 bytes
    // before the end. newPosition may be null when the caller does not want the result.
    virtual HRESULT SEVENZIP_CALL Seek(Int64 offset, UInt32 seekOrigin, UInt64 *newPosition) noexcept = 0;

protected:
    ~IInStream() = default;
};

// The 7z writer needs this seekable form: it returns to the start of the archive to fill in the
// header once the rest is written.
struct IOutStream : ISequentialOutStream
{
    static constexpr GUID Iid = InterfaceId(0x03, 0x04);

    virtual HRESULT SEVENZIP_CALL Seek(Int64 offset, UInt32 seekOrigin, UInt64 *newPosition) noexcept = 0;
    virtual HRESULT SEVENZIP_CALL SetSize(UInt64 newSize) noexcept = 0;

protected:
    ~IOutStream() = default;
};

// An optional extra on an input stream, found through QueryInterface, that tells the size without
// moving the read position.
struct IStreamGetSize : IUnknown
{
    static constexpr GUID Iid = InterfaceId(0x03, 0x06);

    virtual HRESULT SEVENZIP_CALL GetSize(UInt64 *size) noexcept = 0;

protected:
    ~IStreamGetSize() = default;
};

struct ICryptoGetTextPassword : IUnknown
{
    static constexpr GUID Iid = InterfaceId(0x05, 0x10);

    // The string passes to the caller, which frees it, so it must come from the allocator the
    // library uses for BSTR.
    virtual HRESULT SEVENZIP_CALL CryptoGetTextPassword(BSTR *password) noexcept = 0;

protected:
    ~ICryptoGetTextPassword() = default;
};

// The form used when writing: passwordIsDefined set to 0 asks for an archive without encryption.
struct ICryptoGetTextPassword2 : IUnknown
{
    static constexpr GUID Iid = InterfaceId(0x05, 0x11);

    virtual HRESULT SEVENZIP_CALL CryptoGetTextPassword2(Int32 *passwordIsDefined, BSTR *password) noexcept = 0;

protected:
    ~ICryptoGetTextPassword2() = default;
};

// Names and values are parallel arrays of numProps entries. Because of the reset, options belong
// together in one call: a level set in a first call is lost when a second sets only the method.
struct ISetProperties : IUnknown
{
    static constexpr GUID Iid = InterfaceId(0x06, 0x03);

    // Every call first resets the handler to its defaults (7z/7zHandlerOut.cpp).
    virtual HRESULT SEVENZIP_CALL SetProperties(const wchar_t *const *names, const PROPVARIANT *values,
                                                UInt32 numProps) noexcept = 0;

protected:
    ~ISetProperties() = default;
};

// The inherited methods come first: slots 0 to 2 are IUnknown's, 3 and 4 IProgress's, and
// GetUpdateItemInfo is slot 5.
struct IArchiveUpdateCallback : IProgress
{
    static constexpr GUID Iid = InterfaceId(0x06, 0x80);

    // A new item answers 1 for newData and newProps, and 0xFFFFFFFF for indexInArchive, meaning no
    // older entry stands behind it.
    virtual HRESULT SEVENZIP_CALL GetUpdateItemInfo(UInt32 index, Int32 *newData, Int32 *newProps,
                                                    UInt32 *indexInArchive) noexcept = 0;
    virtual HRESULT SEVENZIP_CALL GetProperty(UInt32 index, PROPID propId, PROPVARIANT *value) noexcept = 0;
    // The stream is handed over with a reference that the library releases; ComPtr::detach gives
    // one away in this manner.
    virtual HRESULT SEVENZIP_CALL GetStream(UInt32 index, ISequentialInStream **inStream) noexcept = 0;
    virtual HRESULT SEVENZIP_CALL SetOperationResult(Int32 operationResult) noexcept = 0;

protected:
    ~IArchiveUpdateCallback() = default;
};

struct IOutArchive : IUnknown
{
    static constexpr GUID Iid = InterfaceId(0x06, 0xA0);

    // The callback is asked about indices 0 to numItems - 1. The stream is declared sequential,
    // but the 7z handler queries it for IOutStream.
    virtual HRESULT SEVENZIP_CALL UpdateItems(ISequentialOutStream *outStream, UInt32 numItems,
                                              IArchiveUpdateCallback *updateCallback) noexcept = 0;
    virtual HRESULT SEVENZIP_CALL GetFileTimeType(UInt32 *type) noexcept = 0;

protected:
    ~IOutArchive() = default;
};

struct IArchiveOpenCallback : IUnknown
{
    static constexpr GUID Iid = InterfaceId(0x06, 0x10);

    virtual HRESULT SEVENZIP_CALL SetTotal(const UInt64 *files, const UInt64 *bytes) noexcept = 0;
    virtual HRESULT SEVENZIP_CALL SetCompleted(const UInt64 *files, const UInt64 *bytes) noexcept = 0;

protected:
    ~IArchiveOpenCallback() = default;
};

// NExtract::NAskMode and NExtract::NOperationResult.
namespace ExtractMode {
constexpr Int32 Extract = 0;
constexpr Int32 Test = 1;
// In a solid block, entries packed ahead of a wanted one must be decoded too; Skip marks those
// whose bytes are dropped.
constexpr Int32 Skip = 2;
} // namespace ExtractMode

namespace OperationResult {
// These are not HRESULT values. Extract can itself return success while an item ends with, say,
// CrcError, so both results have to be checked.
constexpr Int32 Ok = 0;
constexpr Int32 UnsupportedMethod = 1;
constexpr Int32 DataError = 2;
constexpr Int32 CrcError = 3;
constexpr Int32 Unavailable = 4;
constexpr Int32 UnexpectedEnd = 5;
constexpr Int32 DataAfterEnd = 6;
constexpr Int32 IsNotArchive = 7;
constexpr Int32 HeadersError = 8;
constexpr Int32 WrongPassword = 9;
} // namespace OperationResult

struct IArchiveExtractCallback : IProgress
{
    static constexpr GUID Iid = InterfaceId(0x06, 0x20);

    // For each item this comes first, then PrepareOperation, then SetOperationResult once the data
    // is through. Leaving outStream null means the item's bytes are not wanted.
    virtual HRESULT SEVENZIP_CALL GetStream(UInt32 index, ISequentialOutStream **outStream,
                                            Int32 askExtractMode) noexcept = 0;
    virtual HRESULT SEVENZIP_CALL PrepareOperation(Int32 askExtractMode) noexcept = 0;
    virtual HRESULT SEVENZIP_CALL SetOperationResult(Int32 operationResult) noexcept = 0;

protected:
    ~IArchiveExtractCallback() = default;
};

struct IInArchive : IUnknown
{
    static constexpr GUID Iid = InterfaceId(0x06, 0x60);

    // A stream that is not an archive of this format gives Result::False, which is 1 and so passes
    // a test for >= 0; compare with Result::Ok instead. maxCheckStartPosition limits how far in
    // the archive's start is searched for, and null sets no limit.
    virtual HRESULT SEVENZIP_CALL Open(IInStream *stream, const UInt64 *maxCheckStartPosition,
                                       IArchiveOpenCallback *openCallback) noexcept = 0;
    // The handler keeps its reference to the stream from Open until this call or its own end.
    virtual HRESULT SEVENZIP_CALL Close() noexcept = 0;
    virtual HRESULT SEVENZIP_CALL GetNumberOfItems(UInt32 *numItems) noexcept = 0;
    // The caller owns what value receives and must clear it, as Path arrives as a BSTR.
    virtual HRESULT SEVENZIP_CALL GetProperty(UInt32 index, PROPID propId, PROPVARIANT *value) noexcept = 0;
    // Indices must be in ascending order; null with numItems 0xFFFFFFFF selects all items. A
    // nonzero testMode decodes and checks the data without storing it.
    virtual HRESULT SEVENZIP_CALL Extract(const UInt32 *indices, UInt32 numItems, Int32 testMode,
                                          IArchiveExtractCallback *extractCallback) noexcept = 0;
    virtual HRESULT SEVENZIP_CALL GetArchiveProperty(PROPID propId, PROPVARIANT *value) noexcept = 0;
    virtual HRESULT SEVENZIP_CALL GetNumberOfProperties(UInt32 *numProps) noexcept = 0;
    virtual HRESULT SEVENZIP_CALL GetPropertyInfo(UInt32 index, BSTR *name, PROPID *propId,
                                                  VARTYPE *varType) noexcept = 0;
    virtual HRESULT SEVENZIP_CALL GetNumberOfArchiveProperties(UInt32 *numProps) noexcept = 0;
    virtual HRESULT SEVENZIP_CALL GetArchivePropertyInfo(UInt32 index, BSTR *name, PROPID *propId,
                                                         VARTYPE *varType) noexcept = 0;

protected:
    ~IInArchive() = default;
};

} // namespace SevenZip
