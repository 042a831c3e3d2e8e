#include "OwnerOnlyFile.h"

bool OwnerOnlyFile::restrict(const QString &)
{
    return false;
}
