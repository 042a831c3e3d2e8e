/*
 * Ties a loaded library to one archive class id and refuses construction when GetHandlerProperty
 * does not resolve.
 */
#include "backup/sevenzip/T7zArchive.h"

#include "common/Exception.h"

using namespace Qt::StringLiterals;

T7zArchive::T7zArchive(const QString &aLibraryFile, const SevenZip::GUID &aClassId)
    : T7zPlugin(aLibraryFile)
    , m_classId(aClassId)
    , m_getHandlerProperty(reinterpret_cast<SevenZip::GetHandlerPropertyFunc>(Resolve("GetHandlerProperty")))
{
    // The T7zPlugin base is already complete here, so this throw still runs its destructor.
    if (m_getHandlerProperty == nullptr)
        throw Exception(u"%1 is not a Format library"_s.arg(LibraryName()));
}
