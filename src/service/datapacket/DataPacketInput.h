#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

// Where a data packet's bytes come from: a buffer in memory, or a stream
// read as it arrives. The packet's length is known before its first byte.
// The reader never asks for more than size() - position() bytes.
class DataPacketInput
{
public:
    using Sink = std::function<void(const QByteArray &piece)>;

    virtual ~DataPacketInput() = default;

    virtual std::int64_t size() const = 0;
    virtual std::int64_t position() const = 0;
    // The next count bytes.
    virtual QByteArray take(std::int64_t count) = 0;
    // Hands the next count bytes to sink in the pieces they come in,
    // without gathering them.
    virtual void pass(std::int64_t count, const Sink &sink) = 0;
};

class DataPacketBuffer final : public DataPacketInput
{
public:
    explicit DataPacketBuffer(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    std::int64_t size() const override { return m_bytes.size(); }
    std::int64_t position() const override { return m_position; }
    QByteArray take(std::int64_t count) override;
    void pass(std::int64_t count, const Sink &sink) override;

private:
    const QByteArray &m_bytes;
    qsizetype m_position = 0;
};
