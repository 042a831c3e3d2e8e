#include "OleError.h"

#include "Exception.h"

void OleCheck(SevenZip::HRESULT code)
{
    if (code < 0)
        throw Exception(SysErrorMessage(code));
}
