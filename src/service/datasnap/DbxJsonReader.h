#pragma once

#include "service/datasnap/DbxJson.h"

class DbxInput;

// Reads the messages of the DataSnap dialect one by one from a stream that
// has no framing: each message is one JSON object, strings are Latin-1 with
// \u escapes, and data arrays carry raw bytes. Every count and length is
// checked against sensible limits before anything is allocated, and a
// message holds a bounded number of values, since each costs far more
// memory than the two bytes it may take on the wire.
class DbxJsonReader
{
public:
    explicit DbxJsonReader(DbxInput &input);

    DbxJson readMessage();

    static constexpr int MaxDepth = 32;
    static constexpr std::int64_t MaxDataLength = 64 * 1024 * 1024;
    static constexpr int MaxStringLength = 1024 * 1024;
    // The largest real message, a prepare reply, has a few hundred.
    static constexpr int MaxValues = 65536;

private:
    void countValue();
    DbxJson readValue(int depth);
    DbxJson readObject(int depth, bool isMessage);
    DbxJson readArray(int depth);
    DbxJson readDataArray();
    DbxJson readNumber();
    DbxJson readWord();
    QString readString();
    char16_t readHexEscape();
    void skipSpace();
    void expect(char token);
    [[noreturn]] void unexpected();

    DbxInput &m_input;
    int m_values = 0;
};
