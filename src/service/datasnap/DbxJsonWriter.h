#pragma once

#include "service/datasnap/DbxJson.h"

// Writes values of the DataSnap dialect as the Delphi writer does: no white
// space, strings as Latin-1 bytes with \u escapes for everything else.
class DbxJsonWriter
{
public:
    static QByteArray write(const DbxJson &value);
    // {"data":[N,<bytes>]} with N left-aligned in nine places, as a chunk
    // of a stream is written; N is negative on the last chunk.
    static QByteArray chunk(const QByteArray &bytes, bool last);
    // The same in three pieces: head, the bytes, tail.
    static QByteArray chunkHead(qsizetype size, bool last);
    static constexpr const char *ChunkTail = "]}";
    // The server's error object, one closing brace short on purpose.
    static QByteArray error(const QString &name, int code, const QString &message);

private:
    static void append(QByteArray &out, const DbxJson &value);
    static void appendString(QByteArray &out, const QString &text);
};
