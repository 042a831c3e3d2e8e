/*
 * Turns a raw query string into a map from case-folded names to decoded text. parse splits before
 * decode runs, so an escaped '&' or '=' stays part of its name or value. One bad pair rejects the
 * whole query.
 */
#include "http/HttpQuery.h"

#include <QStringDecoder>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<HttpQuery> HttpQuery::parse(const QByteArray &query)
{
    HttpQuery parsed;
    for (const QByteArray &pair : query.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const std::optional<QString> name = decode(equals < 0 ? pair : pair.left(equals));
        const std::optional<QString> value = decode(equals < 0 ? QByteArray() : pair.mid(equals + 1));
        if (!name || !value)
            return std::nullopt;
        const QString key = name->toCaseFolded();
        // Presence is tested, not content, so in "a=&a=1" the empty first value stands. Pairs
        // without a name are dropped.
        if (!key.isEmpty() && !parsed.m_values.contains(key))
            parsed.m_values.insert(key, *value);
    }
    return parsed;
}

QString HttpQuery::value(const QString &name) const
{
    return m_values.value(name.toCaseFolded());
}

std::optional<QString> HttpQuery::decode(const QByteArray &encoded)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+') {
            bytes.append(' ');
        } else if (c != '%') {
            bytes.append(c);
        } else {
            // Both digits must lie inside the text: "%2" fails as 0 + 2 is not below 2. "%2B"
            // gives 2 * 16 + 11 = 43, a plus sign.
            const int high = i + 2 < encoded.size() ? hexDigit(encoded[i + 1]) : -1;
            const int low = high < 0 ? -1 : hexDigit(encoded[i + 2]);
            if (low < 0)
                return std::nullopt;
            bytes.append(static_cast<char>(high * 16 + low));
            i += 2;
        }
    }
    // A leading byte order mark is kept: it was sent, so it is part of the text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // Decoding waits until all bytes are gathered, because one character may span several escapes,
    // as in "%C3%A9".
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}
