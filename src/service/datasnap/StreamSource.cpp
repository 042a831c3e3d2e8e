/*
 * Supplies stream data in chunks, from one byte array or from a chain of byte arrays and files.
 * The chain records each part's size when it is added and reads the parts in that order, moving on
 * as each is used up.
 */
#include "service/datasnap/StreamSource.h"

#include "common/Exception.h"

#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

ByteArraySource::ByteArraySource(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
}

QByteArray ByteArraySource::read(std::int64_t maxSize)
{
    // Clamped to the bytes left, so the position never passes the end and a finished source
    // returns nothing.
    const QByteArray part = m_bytes.mid(m_position, maxSize);
    m_position += part.size();
    return part;
}

// Either bytes or an open file; a set file pointer decides which.
struct SequenceSource::Part
{
    QByteArray bytes;
    std::unique_ptr<QFile> file;
    std::int64_t size = 0;
    std::int64_t consumed = 0;
};

SequenceSource::SequenceSource() = default;
// Defined here, where Part and QFile are complete types, so that the parts can be destroyed.
SequenceSource::~SequenceSource() = default;

void SequenceSource::appendBytes(const QByteArray &bytes)
{
    auto part = std::make_unique<Part>();
    part->bytes = bytes;
    part->size = bytes.size();
    m_parts.push_back(std::move(part));
}

void SequenceSource::appendFile(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw Exception(u"Cannot open file \""_s + path + u"\". "_s + file->errorString());
    appendFile(std::move(file));
}

// Takes over a file that must already be open and stand at its start, since the whole file's size
// is counted.
void SequenceSource::appendFile(std::unique_ptr<QFile> openFile)
{
    auto part = std::make_unique<Part>();
    part->size = openFile->size();
    part->file = std::move(openFile);
    m_parts.push_back(std::move(part));
}

std::int64_t SequenceSource::size() const
{
    std::int64_t total = 0;
    for (const auto &part : m_parts)
        total += part->size;
    return total;
}

std::int64_t SequenceSource::remaining() const
{
    std::int64_t left = 0;
    for (const auto &part : m_parts)
        left += part->size - part->consumed;
    return left;
}

// One chunk may span parts: with parts of 3 and 5 bytes, read(4) returns the first 3 and 1 of the
// second, leaving 4.
QByteArray SequenceSource::read(std::int64_t maxSize)
{
    QByteArray out;
    while (out.size() < maxSize && m_current < m_parts.size()) {
        Part &part = *m_parts[m_current];
        const std::int64_t wanted = std::min<std::int64_t>(maxSize - out.size(), part.size - part.consumed);
        if (part.file) {
            const QByteArray piece = part.file->read(wanted);
            // A file that has shrunk since it was added ends here, because the size already
            // announced can no longer be met. Bytes added to it later are not read.
            if (piece.size() != wanted)
                throw Exception(u"Read error on file \""_s + part.file->fileName() + u"\""_s);
            out.append(piece);
        } else {
            out.append(part.bytes.mid(part.consumed, wanted));
        }
        part.consumed += wanted;
        // An empty part also passes here, with nothing wanted, so it cannot hold up the loop.
        if (part.consumed == part.size)
            ++m_current;
    }
    return out;
}
