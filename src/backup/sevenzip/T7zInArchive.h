#pragma once

#include "backup/sevenzip/ComPtr.h"
#include "backup/sevenzip/SevenZipInterfaces.h"
#include "backup/sevenzip/T7zArchive.h"
#include "backup/sevenzip/T7zExtractCallback.h"
#include "backup/sevenzip/T7zStream.h"

#include <QString>

#include <cstdint>

// Reads an archive of the handler's format: its entries and their
// properties, and the bytes of one entry decoded, with the CRC the archive
// stores checked by the library.
class T7zInArchive : public T7zArchive
{
public:
    T7zInArchive(const QString &aLibraryFile, const SevenZip::GUID &aClassId);
    ~T7zInArchive() override;

    // Throws an Exception when the file cannot be read, "<file> is not a 7z
    // archive" (in the user's words) when the handler does not take it, and
    // says so when its list of entries is encrypted.
    void OpenFile(const QString &aFileName);

    std::uint32_t NumberOfItems() const;
    QString ItemPath(std::uint32_t aIndex) const;
    std::uint64_t ItemSize(std::uint32_t aIndex) const;
    bool ItemIsDirectory(std::uint32_t aIndex) const;
    bool ItemIsEncrypted(std::uint32_t aIndex) const;

    // Decodes the entry into aSink piece by piece; aProgress sees bytes
    // done and their total and cancels with false. Throws an Exception
    // with the user's text when the entry is damaged or decoding fails;
    // returns the number of bytes decoded.
    std::uint64_t ExtractItem(std::uint32_t aIndex, T7zExtractCallback::Sink aSink,
                              T7zExtractCallback::ProgressCallback aProgress = {});

private:
    SevenZip::PROPVARIANT Property(std::uint32_t aIndex, SevenZip::PROPID aPropId) const;
    bool BoolProperty(std::uint32_t aIndex, SevenZip::PROPID aPropId) const;

    ComPtr<SevenZip::IInArchive> m_handler;
    ComPtr<T7zStream> m_input;
};
