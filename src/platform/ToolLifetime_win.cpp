#include "ToolLifetime.h"

void ToolLifetime::endWithParent(QProcess &)
{
}
