/*
 * Converts between code page 1252 and UTF-16 one unit at a time, with one table for both
 * directions: decode() indexes it and encode() searches it. Each byte survives decoding and
 * encoding again, while text can lose characters on the way to bytes.
 */
#include "tds/TdsCp1252.h"

#include <algorithm>
#include <array>

namespace {

// 0x80..0x9F, where the code page differs from Latin-1; the five holes keep
// their C1 control code points.
constexpr char16_t FirstReplaced = 0x80;
// The index is the byte minus 0x80, so byte 0x85 is entry 5, U+2026.
constexpr std::array<char16_t, 32> Replacements{0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
constexpr char16_t LastLatin1 = 0xFF;
constexpr char Unmappable = '?';

char encodeCharacter(char16_t c)
{
    const auto replacement = std::find(Replacements.begin(), Replacements.end(), c);
    if (replacement != Replacements.end())
        return static_cast<char>(FirstReplaced + (replacement - Replacements.begin()));
    // U+0085 lies within Latin-1, but byte 0x85 already stands for U+2026, so it becomes '?'.
    const bool latin1 = c <= LastLatin1 && (c < FirstReplaced || c >= FirstReplaced + Replacements.size());
    return latin1 ? static_cast<char>(c) : Unmappable;
}

} // namespace

QString TdsCp1252::decode(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // char can be signed, and a negative value would miss the range check below.
        const auto code = static_cast<quint8>(byte);
        const bool replaced = code >= FirstReplaced && code < FirstReplaced + Replacements.size();
        text.append(QChar(replaced ? Replacements[code - FirstReplaced] : char16_t(code)));
    }
    return text;
}

QByteArray TdsCp1252::encode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(encodeCharacter(c.unicode()));
    return bytes;
}
