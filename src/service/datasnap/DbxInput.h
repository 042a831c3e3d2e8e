#pragma once

#include <QByteArray>

#include <cstdint>

// The byte stream a DataSnap peer reads messages from. Reading past the end
// (or, for a socket, past the time-out) throws; the text says which.
class DbxInput
{
public:
    virtual ~DbxInput() = default;

    virtual char peek() = 0;
    virtual char next() = 0;
    virtual QByteArray take(std::int64_t count) = 0;
    // Bytes consumed so far, for error texts.
    virtual std::int64_t position() const = 0;
};

// Messages held in memory: tests, the fuzz target, recorded replies.
class DbxBufferInput final : public DbxInput
{
public:
    explicit DbxBufferInput(QByteArray bytes);

    char peek() override;
    char next() override;
    QByteArray take(std::int64_t count) override;
    std::int64_t position() const override { return m_position; }
    bool atEnd() const { return m_position >= m_bytes.size(); }

private:
    void require(std::int64_t count) const;

    QByteArray m_bytes;
    std::int64_t m_position = 0;
};
