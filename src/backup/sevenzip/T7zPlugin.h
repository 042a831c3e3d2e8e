#pragma once

#include "backup/sevenzip/SevenZipTypes.h"

#include <QLibrary>
#include <QString>

// The 7-Zip library file, loaded for as long as the object lives. Its
// symbols stay local (RTLD_LOCAL): 7z.so exports every global it has, and
// global names such as SysFreeString must not bind to anyone else's.
// Objects made by the library must be released before it is destroyed.
class T7zPlugin
{
public:
    // Throws "Error loading library <name>" when the file does not load, and
    // "<name> is not a 7z library" when it lacks CreateObject or has the
    // object layout of p7zip and, outside Windows, of 7-Zip before 23,
    // which would crash here.
    explicit T7zPlugin(const QString &aLibraryFile);
    virtual ~T7zPlugin();

    T7zPlugin(const T7zPlugin &) = delete;
    T7zPlugin &operator=(const T7zPlugin &) = delete;

    // The file name alone, as messages name the library.
    const QString &LibraryName() const { return m_name; }

protected:
    // An object of class aClassId with interface aInterfaceId and one
    // reference for the caller; throws on failure with the system's text.
    void *CreateObject(const SevenZip::GUID &aClassId, const SevenZip::GUID &aInterfaceId) const;
    QFunctionPointer Resolve(const char *aSymbol);

private:
    bool HasCompatibleObjects();

    QLibrary m_library;
    QString m_name;
    SevenZip::CreateObjectFunc m_createObject = nullptr;
};
