// Shared libraries that look like the 7-Zip library from outside but must
// be refused: the build chooses which exports one has. CreateObject is
// always there; FAKE_INTERFACE_TYPE adds GetModuleProp answering
// kInterfaceType with it.
#include "backup/sevenzip/SevenZipTypes.h"

using namespace SevenZip;

extern "C" HRESULT SEVENZIP_CALL CreateObject(const GUID *, const GUID *, void **object)
{
    if (object != nullptr)
        *object = nullptr;
    return Result::ClassNotAvailable;
}

#ifdef FAKE_INTERFACE_TYPE
extern "C" HRESULT SEVENZIP_CALL GetModuleProp(PROPID propId, PROPVARIANT *value)
{
    if (propId == ModuleProp::InterfaceType) {
        value->vt = VarType::UInt32;
        value->ulVal = FAKE_INTERFACE_TYPE;
    }
    return Result::Ok;
}
#endif
