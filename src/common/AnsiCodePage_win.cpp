#include "common/AnsiCodePageConversion.h"

#include <windows.h>

#include <optional>

using namespace Qt::StringLiterals;

// The setting names the code page as iconv does on Linux ("GBK"), or by
// Windows' number ("936", "CP936", "windows-1252").

namespace {

struct NamedCodePage
{
    const char *name;
    UINT codePage;
};

constexpr UINT GB18030 = 54936;

// codePageOf() compares these with an upper-cased name, so an entry with a lower-case letter would
// never match.
constexpr NamedCodePage NamedCodePages[] = {
    {"GBK", 936},      {"GB2312", 936},       {"GB18030", GB18030}, {"BIG5", 950},      {"SHIFT_JIS", 932},
    {"SJIS", 932},     {"EUC-KR", 949},       {"UHC", 949},         {"UTF-8", CP_UTF8}, {"UTF8", CP_UTF8},
    {"LATIN1", 28591}, {"ISO-8859-1", 28591}, {"US-ASCII", 20127},  {"ASCII", 20127},
};

// Looks the name up in the table first and then reads it as a number, with or without a prefix.
// "windows-1252" becomes "WINDOWS-1252", loses its prefix and gives 1252. Unlike the table's
// entries, a number must also pass IsValidCodePage.
std::optional<UINT> codePageOf(const QByteArray &name)
{
    const QByteArray upper = name.trimmed().toUpper();
    for (const NamedCodePage &named : NamedCodePages) {
        if (upper == named.name)
            return named.codePage;
    }
    QByteArray number = upper;
    for (const char *prefix : {"WINDOWS-", "CP"}) {
        if (number.startsWith(prefix)) {
            number = number.mid(qstrlen(prefix));
            break;
        }
    }
    // ok stays false for an unknown word, or when nothing follows the prefix.
    bool ok = false;
    const uint codePage = number.toUInt(&ok);
    if (!ok || !::IsValidCodePage(codePage))
        return std::nullopt;
    return codePage;
}

QString oneUnitPerCharacter(const QString &text)
{
    QString characters;
    characters.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
            characters += QChar::ReplacementCharacter;
            ++at;
        } else {
            characters += text.at(at);
        }
    }
    return characters;
}

// wchar_t is 16 bits wide on Windows, so the UTF-16 units can be passed as they are. The pointer
// belongs to text and is good only while text lives unchanged.
const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// One character's bytes at a time, so that a bad sequence costs only its
// own bytes: a lead byte and its trail in a double-byte code page, else one.
QString decodeEachSequence(UINT codePage, const QByteArray &bytes)
{
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        const bool pair = at + 1 < bytes.size() && ::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes.at(at)));
        const int length = pair ? 2 : 1;
        wchar_t units[2];
        const int count
            = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.constData() + at, length, units, 2);
        if (count > 0)
            text += QStringView(reinterpret_cast<const char16_t *>(units), count);
        else
            text += QChar::ReplacementCharacter;
        at += count > 0 ? length : 1;
    }
    return text;
}

} // namespace

namespace AnsiCodePageConversion {

bool isKnown(const QByteArray &name)
{
    return codePageOf(name).has_value();
}

QByteArray encode(const QByteArray &name, const QString &text, bool *lossy)
{
    // 936 is the number the table gives for the default name, GBK; it stands in when the name
    // cannot be resolved.
    const UINT codePage = codePageOf(name).value_or(936);
    if (text.isEmpty())
        return {};
    if (codePage == CP_UTF8)
        return text.toUtf8();
    // Windows writes a '?' for each half of a character beyond the BMP;
    // one character is one '?', as iconv has it. GB18030 holds them all.
    const QString characters = codePage == GB18030 ? text : oneUnitPerCharacter(text);
    const int units = static_cast<int>(characters.size());
    BOOL defaulted = FALSE;
    // With no output buffer the call only returns the size needed. Without WC_NO_BEST_FIT_CHARS
    // Windows would write a similar-looking character for a missing one and leave defaulted unset,
    // so the loss would go unnoticed. Both calls need the same flags and text, or the size would
    // not fit.
    const int size
        = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide(characters), units, nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide(characters), units, bytes.data(), size, "?", &defaulted);
    if (lossy && defaulted)
        *lossy = true;
    return bytes;
}

QString decode(const QByteArray &name, const QByteArray &bytes)
{
    const UINT codePage = codePageOf(name).value_or(936);
    if (codePage == CP_UTF8)
        return QString::fromUtf8(bytes);
    // The API returns 0 for an empty input as well, which would look like an invalid sequence
    // below.
    if (bytes.isEmpty())
        return {};
    // MB_ERR_INVALID_CHARS makes one bad sequence fail the whole call, so a size of 0 is the
    // signal to decode piece by piece.
    const int size = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.constData(),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    if (size == 0)
        return decodeEachSequence(codePage, bytes);
    // The measuring call has already accepted the bytes, so the second one needs no strict flag.
    QString text(size, Qt::Uninitialized);
    ::MultiByteToWideChar(codePage, 0, bytes.constData(), static_cast<int>(bytes.size()),
                          reinterpret_cast<wchar_t *>(text.data()), size);
    return text;
}

} // namespace AnsiCodePageConversion
