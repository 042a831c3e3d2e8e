/*
 * endWithParent() does nothing here, so callers need no platform check.
 */
#include "platform/ToolLifetime.h"

void ToolLifetime::endWithParent(QProcess &)
{
}
