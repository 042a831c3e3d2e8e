/*
 * restrict() ignores its argument and reports false, changing nothing.
 */
#include "platform/OwnerOnlyFile.h"

bool OwnerOnlyFile::restrict(const QString &)
{
    return false;
}
