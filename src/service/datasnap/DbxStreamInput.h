#pragma once

#include "service/datasnap/DbxInput.h"

#include <QByteArray>

#include <cstdint>

// A DataSnap message stream read from a socket in pieces. The client's and
// the service's sockets differ only in how a piece arrives and in the limit
// each read must stay within; the buffering is the same.
class DbxStreamInput : public DbxInput
{
public:
    char peek() override;
    char next() override;
    QByteArray take(std::int64_t count) override;
    std::int64_t position() const override { return m_position; }

protected:
    // Throws when one more byte would break the reader's limit; by default
    // bytes are counted only as their pieces arrive.
    virtual void beforeNext() { }
    // Throws when count more bytes would; checked before room is made.
    virtual void beforeTake(std::int64_t count) = 0;
    // Blocks for the next bytes; throws rather than return none.
    virtual QByteArray nextPiece() = 0;

    void discardBuffered();

private:
    void fill();

    QByteArray m_buffer;
    qsizetype m_bufferPosition = 0;
    std::int64_t m_position = 0;
};
