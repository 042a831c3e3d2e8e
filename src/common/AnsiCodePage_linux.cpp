/*
 * Converts between text and code page bytes with iconv, using UTF-8 as the form in which QString
 * meets it. Converter owns one iconv handle and holds the loop that both directions share.
 * encode() and decode() differ in the direction they open, in the replacement they write and in
 * how many input bytes they drop at a bad sequence. Each call opens its own handle, so no
 * conversion state carries over from one call to the next.
 */
#include "common/AnsiCodePageConversion.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace {

class Converter
{
public:
    Converter(const QByteArray &to, const QByteArray &from)
        : m_handle(iconv_open(to.constData(), from.constData()))
    {
    }
    ~Converter()
    {
        if (isValid())
            iconv_close(m_handle);
    }
    // A copy would close the same iconv handle a second time.
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // iconv_open reports failure as (iconv_t)-1, not as a null handle.
    bool isValid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // Converts all of input; at an unconvertible sequence, skipSize(input)
    // bytes are dropped and replacement is written instead, and *lossy is set.
    template<typename SkipSize>
    QByteArray convert(const QByteArray &input, const QByteArray &replacement, SkipSize skipSize,
                       bool *lossy = nullptr) const
    {
        QByteArray output;
        char *in = const_cast<char *>(input.constData());
        size_t inLeft = static_cast<size_t>(input.size());
        char buffer[256];
        while (inLeft > 0) {
            char *out = buffer;
            size_t outLeft = sizeof buffer;
            // iconv moves in and inLeft past what it converted even when it then fails, so the
            // output before a bad sequence is kept and the next round resumes at the right byte.
            const size_t rc = iconv(m_handle, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
            // E2BIG only says that the 256-byte buffer is full; the next round goes on with an
            // empty one. Other errors leave in at the sequence that could not be converted.
            if (rc != static_cast<size_t>(-1) || errno == E2BIG)
                continue;
            // A sequence cut off at the end of the input may be shorter than its lead byte
            // announces. Without the limit, the unsigned inLeft would wrap around and the loop
            // would read past the input.
            const size_t skip = std::min(inLeft, skipSize(static_cast<unsigned char>(*in)));
            in += skip;
            inLeft -= skip;
            output.append(replacement);
            if (lossy)
                *lossy = true;
        }
        return output;
    }

private:
    iconv_t m_handle;
};

// Gives the length of a UTF-8 sequence from its first byte, so that a whole character is dropped
// for one '?'. A character beyond the BMP starts with 0xF0 or above: four bytes go and a single
// '?' is written.
size_t utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

namespace AnsiCodePageConversion {

bool isKnown(const QByteArray &name)
{
    // iconv_open fails for a name it does not know, so opening a converter and closing it again is
    // the whole test.
    return Converter(name, "UTF-8").isValid();
}

QByteArray encode(const QByteArray &name, const QString &text, bool *lossy)
{
    const Converter converter(name, "UTF-8");
    return converter.convert(text.toUtf8(), "?", utf8SequenceLength, lossy);
}

QString decode(const QByteArray &name, const QByteArray &bytes)
{
    const Converter converter("UTF-8", name);
    // How long a bad sequence is depends on the code page, so only one byte is dropped and the
    // next is tried as the start of a new character.
    const QByteArray utf8 = converter.convert(bytes, "\xEF\xBF\xBD", [](unsigned char) { return size_t{1}; });
    return QString::fromUtf8(utf8);
}

} // namespace AnsiCodePageConversion
