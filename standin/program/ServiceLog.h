#pragma once

#include <QString>

// The service's diagnostics: one line on the standard error stream per
// event, whole even when several connections write at once.
namespace ServiceLog {

void line(const QString &text);

// Outside text as part of one line on a terminal: it must not start a line
// of its own or move the cursor, so control characters (and the backslash
// that introduces the escapes) become escapes.
QString escaped(const QString &text);

} // namespace ServiceLog
