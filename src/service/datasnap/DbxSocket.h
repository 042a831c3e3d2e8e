#pragma once

#include "DbxInput.h"

#include <QTcpSocket>

#include <chrono>

// The TCP transport of a DataSnap connection, blocking its caller like the
// Delphi client's Indy socket, with a connect and a read time-out so that a
// dead peer cannot hang the program. While it waits, events other than user
// input keep running (see NetworkWaits), so the window stays alive. Failures throw Exception with the texts a
// Delphi client shows (Indy's "Socket Error # n" + CR LF + text, using the
// Windows socket error numbers), since the error translation matches on them.
class DbxSocket final : public DbxInput
{
public:
    DbxSocket(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds readTimeout);

    void connectTo(const QString &host, quint16 port);
    void write(const QByteArray &bytes);
    void close();
    bool isOpen() const;

    char peek() override;
    char next() override;
    QByteArray take(std::int64_t count) override;
    std::int64_t position() const override { return m_position; }

private:
    enum class Wait { Done, TimedOut, Broken };

    // Runs events until done() holds, the socket drops or aTimeout passes.
    template<typename Done>
    Wait waitUntil(std::chrono::milliseconds aTimeout, Done done);
    void fill();
    [[noreturn]] void fail(const char *phase, Wait wait = Wait::Broken);

    QTcpSocket m_socket;
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_readTimeout;
    QByteArray m_buffer;
    qsizetype m_bufferPosition = 0;
    std::int64_t m_position = 0;
};
