#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The host system stores its texts in the Windows ANSI code page (GBK on a
// Chinese system), and the cipher and data packets work on those bytes. This
// is the one place that converts between text and such bytes. The code page
// is process-wide, as it is on Windows.
class AnsiCodePage
{
public:
    static constexpr const char *DefaultName = "GBK";

    // False, and the current code page kept, when the system does not know the name.
    static bool setName(const QByteArray &name);
    static QByteArray name();

    // Characters the code page cannot hold become '?', as on Windows.
    static QByteArray fromUnicode(const QString &text);
    // The bytes of text when the code page holds every character of it and
    // gives the same text back; nullopt when writing it there would lose any.
    static std::optional<QByteArray> fromUnicodeLossless(const QString &text);
    // Byte sequences that are not valid in the code page become U+FFFD.
    static QString toUnicode(const QByteArray &bytes);
};
