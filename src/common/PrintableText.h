#pragma once

#include <QString>

// Text from outside (an archive's entry name, a peer's remark) shown on a
// terminal or in a log: control characters and line separators could move
// the cursor, clear the screen or forge a line, and invisible formatting
// characters could reverse or hide part of it, so they are written as
// escapes instead.
namespace PrintableText {

// Backslash, CR, LF and tab as \\, \r, \n, \t; other C0 and C1 controls,
// DEL, U+2028/2029, the bidirectional formatting characters (U+061C,
// U+200E/200F, U+202A–202E, U+2066–2069) and the zero-width ones
// (U+200B–200D, U+FEFF) as \uXXXX; everything else as it is.
QString escaped(const QString &text);

// Whether the text holds nothing escaped() would change but backslashes.
bool hasNoControls(const QString &text);

} // namespace PrintableText
