#include "backup/sevenzip/T7zPlugin.h"

#include "common/Exception.h"

#include "backup/sevenzip/OleError.h"
#include "backup/sevenzip/PropVariant.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

T7zPlugin::T7zPlugin(const QString &aLibraryFile)
    : m_library(aLibraryFile)
    , m_name(QFileInfo(aLibraryFile).fileName())
{
    // RTLD_NOW; without ExportExternalSymbolsHint the symbols stay local.
    m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!m_library.load())
        throw Exception(u"Error loading library %1"_s.arg(m_name));
    m_createObject = reinterpret_cast<SevenZip::CreateObjectFunc>(m_library.resolve("CreateObject"));
    if (m_createObject == nullptr || !HasCompatibleObjects()) {
        m_library.unload();
        throw Exception(u"%1 is not a 7z library"_s.arg(m_name));
    }
}

T7zPlugin::~T7zPlugin()
{
    m_library.unload();
}

void *T7zPlugin::CreateObject(const SevenZip::GUID &aClassId, const SevenZip::GUID &aInterfaceId) const
{
    void *object = nullptr;
    OleCheck(m_createObject(&aClassId, &aInterfaceId, &object));
    if (object == nullptr)
        OleCheck(SevenZip::Result::Pointer);
    return object;
}

QFunctionPointer T7zPlugin::Resolve(const char *aSymbol)
{
    return m_library.resolve(aSymbol);
}

// GetModuleProp(kInterfaceType) says whether IUnknown has a virtual
// destructor (1) or not (0); only 0 matches the interfaces declared here.
// A module without the export predates 7-Zip 23, and its layout depends on
// the platform (7-Zip's own loader decides the same way,
// UI/Common/LoadCodecs.cpp).
bool T7zPlugin::HasCompatibleObjects()
{
    SevenZip::UInt32 interfaceType = SevenZip::ModuleProp::InterfaceTypeWithoutModuleProp;
    const auto getModuleProp = reinterpret_cast<SevenZip::GetModulePropFunc>(m_library.resolve("GetModuleProp"));
    if (getModuleProp != nullptr) {
        SevenZip::PROPVARIANT value{};
        if (getModuleProp(SevenZip::ModuleProp::InterfaceType, &value) == SevenZip::Result::Ok
            && value.vt == SevenZip::VarType::UInt32)
            interfaceType = value.ulVal;
        PropVariant::Clear(value);
    }
    return interfaceType == 0;
}
