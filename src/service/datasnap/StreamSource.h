#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QFile;

// A stream of known length read front to back, so that a large parameter
// is sent chunk by chunk and never held in memory whole.
class StreamSource
{
public:
    virtual ~StreamSource() = default;

    virtual std::int64_t size() const = 0;
    virtual std::int64_t remaining() const = 0;
    // Up to maxSize further bytes; fewer only at the end. Throws on I/O errors.
    virtual QByteArray read(std::int64_t maxSize) = 0;
};

class ByteArraySource final : public StreamSource
{
public:
    explicit ByteArraySource(QByteArray bytes);

    std::int64_t size() const override { return m_bytes.size(); }
    std::int64_t remaining() const override { return m_bytes.size() - m_position; }
    QByteArray read(std::int64_t maxSize) override;

private:
    QByteArray m_bytes;
    std::int64_t m_position = 0;
};

// Parts in sequence: bytes built in memory and whole files read as they go.
// A file must keep the size it had when it was added.
class SequenceSource final : public StreamSource
{
public:
    SequenceSource();
    ~SequenceSource() override;

    void appendBytes(const QByteArray &bytes);
    // Throws Exception when the file cannot be opened.
    void appendFile(const QString &path);
    void appendFile(std::unique_ptr<QFile> openFile);

    std::int64_t size() const override;
    std::int64_t remaining() const override;
    QByteArray read(std::int64_t maxSize) override;

private:
    struct Part;
    std::vector<std::unique_ptr<Part>> m_parts;
    std::size_t m_current = 0;
};
