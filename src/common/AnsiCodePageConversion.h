#pragma once

#include <QByteArray>
#include <QString>

// The system's conversions between text and the bytes of a named code page,
// behind AnsiCodePage: iconv on Linux, the Windows API on Windows.
namespace AnsiCodePageConversion {

bool isKnown(const QByteArray &name);
// Characters the code page cannot hold become '?' and set *lossy.
QByteArray encode(const QByteArray &name, const QString &text, bool *lossy);
// Byte sequences that are not valid in the code page become U+FFFD.
QString decode(const QByteArray &name, const QByteArray &bytes);

} // namespace AnsiCodePageConversion
