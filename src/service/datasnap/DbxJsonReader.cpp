/*
 * Parses by recursive descent, looking one byte ahead in the input. readMessage() opens the outer
 * object, and readObject() and readArray() call readValue(), which picks the next method by the
 * first byte. Nothing is peeked at after the end of a message, since on a socket that would wait
 * for bytes that are not due yet. Depth, number of values and lengths are checked on the way, and
 * a breach throws with the input left in mid-message.
 */
#include "service/datasnap/DbxJsonReader.h"

#include "service/datasnap/DbxInput.h"
#include "service/datasnap/DbxProtocolError.h"

using namespace Qt::StringLiterals;

namespace {

// Arrays under these keys hold raw bytes, so the key decides how the value is parsed; elsewhere [
// starts an ordinary array.
bool isDataKey(const QString &key)
{
    return key == u"data"_s || key == u"metadata"_s || key == u"callback"_s;
}

} // namespace

DbxJsonReader::DbxJsonReader(DbxInput &input)
    : m_input(input)
{
}

DbxJson DbxJsonReader::readMessage()
{
    // The limit is per message, so one reader can read several.
    m_values = 0;
    skipSpace();
    if (m_input.peek() != '{')
        unexpected();
    return readObject(0, true);
}

// Runs before the value is parsed, so one too many is refused before it takes memory: value 65536
// passes, the next throws.
void DbxJsonReader::countValue()
{
    if (++m_values > MaxValues)
        throw DbxProtocolError(u"Message of more than "_s + QString::number(MaxValues) + u" values at position: "_s
                               + QString::number(m_input.position()));
}

DbxJson DbxJsonReader::readValue(int depth)
{
    countValue();
    // Members of the message are at depth 0, and each object or array around a value adds one.
    // Depth 32 passes and 33 throws, which bounds the recursion and so the stack.
    if (depth > MaxDepth)
        throw DbxProtocolError(u"Message nested too deeply at position: "_s + QString::number(m_input.position()));
    skipSpace();
    const char c = m_input.peek();
    if (c == '{')
        return readObject(depth + 1, false);
    if (c == '[')
        return readArray(depth + 1);
    if (c == '"')
        return DbxJson(readString());
    if (c == '-' || (c >= '0' && c <= '9'))
        return readNumber();
    return readWord();
}

// The server's error object closes only its inner object:
// {"error":{"name":…,"code":…,"message":…}  — one brace short, by design of
// the Delphi writer; the message ends right after the inner object.
DbxJson DbxJsonReader::readObject(int depth, bool isMessage)
{
    expect('{');
    DbxJson::Object members;
    skipSpace();
    if (m_input.peek() == '}') {
        m_input.next();
        return DbxJson(std::move(members));
    }
    while (true) {
        skipSpace();
        QString key = readString();
        skipSpace();
        expect(':');
        skipSpace();
        // Both tests are needed: an object or string under such a key is read as ordinary JSON.
        const bool data = isDataKey(key) && m_input.peek() == '[';
        DbxJson value = data ? readDataArray() : readValue(depth);
        // Worked out before the emplace, which moves key away and ends the empty state of members.
        // Only the first member of the outer object qualifies, so an error member further in keeps
        // its normal braces.
        const bool unbalancedError = isMessage && members.empty() && key == u"error"_s;
        members.emplace_back(std::move(key), std::move(value));
        if (unbalancedError)
            return DbxJson(std::move(members));
        skipSpace();
        const char c = m_input.next();
        if (c == '}')
            return DbxJson(std::move(members));
        if (c != ',')
            unexpected();
    }
}

DbxJson DbxJsonReader::readArray(int depth)
{
    expect('[');
    DbxJson::Array items;
    skipSpace();
    if (m_input.peek() == ']') {
        m_input.next();
        return DbxJson(std::move(items));
    }
    while (true) {
        // A trailing comma, as in [1,], throws: readValue() meets the bracket and readWord() finds
        // no letters there.
        items.push_back(readValue(depth));
        skipSpace();
        const char c = m_input.next();
        if (c == ']')
            return DbxJson(std::move(items));
        if (c != ',')
            unexpected();
    }
}

// [N,<|N| raw bytes>] — the bytes start right after the comma.
DbxJson DbxJsonReader::readDataArray()
{
    countValue();
    expect('[');
    skipSpace();
    const std::int64_t count = readNumber().toInt();
    // The count may be padded with spaces before the comma. None are skipped after it, where a
    // space is already data.
    skipSpace();
    expect(',');
    // The sign only marks the last chunk: [-5,hello] takes five bytes and keeps -5 as the count.
    // The negation cannot overflow, as readNumber() accepts 18 digits at most.
    const std::int64_t length = count < 0 ? -count : count;
    if (length > MaxDataLength)
        throw DbxProtocolError(u"Data block of "_s + QString::number(length) + u" bytes is too large"_s);
    DbxJson::Data data{count, m_input.take(length)};
    skipSpace();
    expect(']');
    return DbxJson(std::move(data));
}

DbxJson DbxJsonReader::readNumber()
{
    bool negative = false;
    if (m_input.peek() == '-') {
        negative = true;
        m_input.next();
    }
    // Eighteen digits always fit a 64-bit integer; a longer number is no
    // count or handle of this protocol.
    std::int64_t value = 0;
    int digits = 0;
    // Peeks first, so the byte that ends the number is left for the caller. For -42 the value goes
    // from 4 to 42 and is negated at the end. In 1.5 only the 1 is read, and the caller then
    // rejects the dot.
    while (true) {
        const char c = m_input.peek();
        if (c < '0' || c > '9')
            break;
        if (++digits > 18)
            unexpected();
        value = value * 10 + (m_input.next() - '0');
    }
    if (digits == 0)
        unexpected();
    return DbxJson(negative ? -value : value);
}

DbxJson DbxJsonReader::readWord()
{
    QByteArray word;
    // Five letters are enough for "false", the longest word, so a long run of letters is not
    // collected.
    while (word.size() < 5) {
        const char c = m_input.peek();
        if (c < 'a' || c > 'z')
            break;
        word.append(m_input.next());
    }
    if (word == "true")
        return DbxJson(true);
    if (word == "false")
        return DbxJson(false);
    if (word == "null")
        return DbxJson();
    unexpected();
}

QString DbxJsonReader::readString()
{
    expect('"');
    QString text;
    while (true) {
        if (text.size() > MaxStringLength)
            throw DbxProtocolError(u"String too long at position: "_s + QString::number(m_input.position()));
        const auto c = static_cast<unsigned char>(m_input.next());
        if (c == '"')
            return text;
        if (c != '\\') {
            text.append(QLatin1Char(static_cast<char>(c))); // one byte is one Latin-1 code unit
            continue;
        }
        const char escaped = m_input.next();
        switch (escaped) {
        case 'b':
            text.append(u'\b');
            break;
        case 'f':
            text.append(u'\f');
            break;
        case 'n':
            text.append(u'\n');
            break;
        case 'r':
            text.append(u'\r');
            break;
        case 't':
            text.append(u'\t');
            break;
        case 'u':
            // Each escape adds one UTF-16 unit, so a character beyond U+FFFF comes as two escapes
            // whose units form the pair in text.
            text.append(QChar(readHexEscape()));
            break;
        // Covers the quote, the backslash and the slash, which stand for themselves; an unknown
        // escape such as \q gives q.
        default:
            text.append(QLatin1Char(escaped));
        }
    }
}

char16_t DbxJsonReader::readHexEscape()
{
    char16_t unit = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = m_input.next();
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            unexpected();
        // Each digit shifts the unit by four bits: 20AC grows from 0x2 over 0x20 and 0x20A to
        // 0x20AC.
        unit = static_cast<char16_t>(unit * 16 + digit);
    }
    return unit;
}

// Needs a byte to look at, so it may be called only where the message has to go on.
void DbxJsonReader::skipSpace()
{
    while (true) {
        const char c = m_input.peek();
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return;
        m_input.next();
    }
}

void DbxJsonReader::expect(char token)
{
    if (m_input.peek() != token)
        unexpected();
    m_input.next();
}

// After a peek() the position is that of the offending byte, after a next() it is one further.
void DbxJsonReader::unexpected()
{
    throw DbxProtocolError(u"Unexpected byte at position: "_s + QString::number(m_input.position()));
}
