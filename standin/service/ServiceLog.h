#pragma once

#include <QString>

// The service's diagnostics: one line on the standard error stream per
// event, whole even when several connections write at once.
namespace ServiceLog {

void line(const QString &text);

} // namespace ServiceLog
