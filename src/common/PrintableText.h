#pragma once

#include <QString>

// Text from outside (an archive's entry name, a peer's remark) shown on a
// terminal or in a log: control characters and line separators could move
// the cursor, clear the screen or forge a line, so they are written as
// escapes instead.
namespace PrintableText {

// Backslash, CR, LF and tab as \\, \r, \n, \t; other C0 and C1 controls,
// DEL and U+2028/2029 as \uXXXX; everything else as it is.
QString escaped(const QString &text);

// Whether the text holds nothing escaped() would change but backslashes.
bool hasNoControls(const QString &text);

} // namespace PrintableText
