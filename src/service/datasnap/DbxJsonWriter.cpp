/*
 * Turns a DbxJson tree into bytes by recursion, with append() choosing the form by the kind of
 * value. Upload chunks have their own methods, so that a large block need not pass through a tree.
 * What is written here must stay readable for DbxJsonReader, including raw bytes and the short
 * error object.
 */
#include "service/datasnap/DbxJsonWriter.h"

#include "service/datasnap/DbxWire.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

} // namespace

QByteArray DbxJsonWriter::write(const DbxJson &value)
{
    QByteArray out;
    append(out, value);
    return out;
}

QByteArray DbxJsonWriter::chunk(const QByteArray &bytes, bool last)
{
    return chunkHead(bytes.size(), last) + bytes + ChunkTail;
}

QByteArray DbxJsonWriter::chunkHead(qsizetype size, bool last)
{
    // Five bytes as the last chunk give "-5" and seven spaces. An empty last chunk gives a plain
    // 0, which also counts as the last.
    QByteArray number = QByteArray::number(last ? -size : size);
    if (number.size() < DbxWire::ChunkCountWidth)
        number.append(QByteArray(DbxWire::ChunkCountWidth - number.size(), ' '));
    return "{\"data\":[" + number + ',';
}

QByteArray DbxJsonWriter::error(const QString &name, int code, const QString &message)
{
    QByteArray out = "{\"error\":{\"name\":";
    appendString(out, name);
    out += ",\"code\":" + QByteArray::number(code) + ",\"message\":";
    appendString(out, message);
    out += '}';
    return out;
}

void DbxJsonWriter::append(QByteArray &out, const DbxJson &value)
{
    if (value.isNull()) {
        out += "null";
    } else if (value.isBool()) {
        out += value.toBool() ? "true" : "false";
    } else if (value.isInt()) {
        out += QByteArray::number(static_cast<qlonglong>(value.toInt()));
    } else if (value.isString()) {
        appendString(out, value.toString());
    } else if (value.isData()) {
        const DbxJson::Data &data = value.toData();
        // The count is written as it stands, so its absolute value must equal the number of bytes,
        // or the reader loses its place. The reader expects raw bytes only under the keys data,
        // metadata and callback.
        out += '[' + QByteArray::number(static_cast<qlonglong>(data.count)) + ',' + data.bytes + ']';
    } else if (value.isArray()) {
        out += '[';
        bool first = true;
        for (const DbxJson &item : value.toArray()) {
            // exchange() gives true once, so the comma goes before each item but the first.
            if (!std::exchange(first, false))
                out += ',';
            append(out, item);
        }
        out += ']';
    } else {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : value.toObject()) {
            if (!std::exchange(first, false))
                out += ',';
            appendString(out, key);
            out += ':';
            append(out, member);
        }
        out += '}';
    }
}

void DbxJsonWriter::appendString(QByteArray &out, const QString &text)
{
    out += '"';
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // The continue statements go on with the next character of the loop and skip the general
        // case below.
        switch (unit) {
        case u'"':
            out += "\\\"";
            continue;
        case u'\\':
            out += "\\\\";
            continue;
        case u'\b':
            out += "\\b";
            continue;
        case u'\f':
            out += "\\f";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (unit >= 0x20 && unit <= 0xFF) {
            out += static_cast<char>(unit);
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += HexDigits[(unit >> shift) & 0xF];
        }
    }
    out += '"';
}
