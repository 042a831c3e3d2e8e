#pragma once

#include "service/datasnap/DbxJsonReader.h"
#include "service/datasnap/DbxStreamInput.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <chrono>
#include <cstdint>

// The TCP transport of a DataSnap connection, blocking its caller like the
// Delphi client's Indy socket, with a connect and a read time-out so that a
// dead peer cannot hang the program, and a deadline and a size limit per
// request so that a peer that keeps sending, however slowly or quickly,
// cannot either. While it waits, events other than user input keep running
// (see NetworkWaits), so the window stays alive. Failures throw Exception
// with the texts a Delphi client shows (Indy's "Socket Error # n" + CR LF +
// text, using the Windows socket error numbers), since the error
// translation matches on them.
class DbxSocket final : public DbxStreamInput
{
public:
    struct Limits
    {
        std::chrono::milliseconds connectTimeout{15000};
        // How long the peer may stay silent.
        std::chrono::milliseconds readTimeout{120000};
        // How long one request may take in all, its reply included.
        std::chrono::milliseconds requestDeadline{300000};
        // The most bytes one request's reply may have; by default the size
        // the message reader allows one data block.
        std::int64_t maxReplyBytes = DbxJsonReader::MaxDataLength;

        friend bool operator==(const Limits &, const Limits &) = default;
    };

    explicit DbxSocket(const Limits &limits);

    const Limits &limits() const { return m_limits; }
    void connectTo(const QString &host, quint16 port);
    // What is written and read from here on is one request and its reply:
    // the deadline and the reply's byte count start anew.
    void beginRequest();
    void write(const QByteArray &bytes);
    void close();
    bool isOpen() const;

private:
    enum class Wait { Done, TimedOut, Broken };

    // Runs events until done() holds, the socket drops or aTimeout passes.
    template<typename Done>
    Wait waitUntil(std::chrono::milliseconds aTimeout, Done done);
    // How long the next wait may last: the silence allowed, or what is left
    // of the request's time when that is less.
    std::chrono::milliseconds patience() const;
    void requireReplyRoom(std::int64_t count);
    void beforeTake(std::int64_t count) override;
    QByteArray nextPiece() override;
    [[noreturn]] void fail(const char *phase, Wait wait = Wait::Broken);

    QTcpSocket m_socket;
    Limits m_limits;
    QDeadlineTimer m_requestDeadline{QDeadlineTimer::Forever};
    std::int64_t m_replyStart = 0;
};
