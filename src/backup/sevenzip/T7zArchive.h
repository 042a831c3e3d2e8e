#pragma once

#include "backup/sevenzip/SevenZipInterfaces.h"
#include "backup/sevenzip/T7zPlugin.h"

// The 7-Zip library as the provider of one archive format, chosen by the
// handler's class id (SevenZip::Format7zClassId for 7z).
class T7zArchive : public T7zPlugin
{
public:
    // Throws "<name> is not a Format library" when the library has no
    // archive handlers.
    T7zArchive(const QString &aLibraryFile, const SevenZip::GUID &aClassId);

    const SevenZip::GUID &ClassId() const { return m_classId; }

protected:
    // Describes the library's default format (7z), whatever ClassId is.
    SevenZip::GetHandlerPropertyFunc GetHandlerProperty() const { return m_getHandlerProperty; }

private:
    SevenZip::GUID m_classId;
    SevenZip::GetHandlerPropertyFunc m_getHandlerProperty = nullptr;
};
