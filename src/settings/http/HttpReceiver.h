#pragma once

#include "common/Exception.h"

#include <QByteArray>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkReply;

// Receives one HTTP answer: in full, or broken off (the reply aborted, the
// connection closed) as soon as the site has been silent too long, the
// request has taken too long in all, the answer shows to be larger than
// allowed, by its announced length or by what has arrived, or the sink
// refuses a piece. While it waits the calling thread runs a local event
// loop without user input.
class HttpReceiver
{
public:
    enum class End { Finished, Silent, Overdue, TooLarge, SinkFailed };
    // Takes the body of a 2xx answer piece by piece as it arrives (other
    // answers' bodies are only counted); may throw Exception to break the
    // answer off.
    using Sink = std::function<void(const QByteArray &piece)>;

    HttpReceiver(QNetworkReply &reply, std::chrono::milliseconds silence, qint64 maxBytes, Sink sink);

    // Returns when the reply has finished or was broken off, at the latest
    // after deadline.
    void run(std::chrono::milliseconds deadline, bool userInput = false);

    End end() const { return m_end; }
    // Some part of an answer (a header at least) arrived.
    bool answered() const { return m_answered; }
    // What the sink threw, when end() is SinkFailed.
    const Exception &sinkError() const { return *m_sinkError; }

private:
    void heard();
    void checkAnnouncedLength();
    void take();
    void stop(End end);

    QNetworkReply &m_reply;
    std::chrono::milliseconds m_silenceAllowed;
    qint64 m_maxBytes;
    Sink m_sink;
    QTimer m_silence;
    QTimer m_deadline;
    End m_end = End::Finished;
    bool m_answered = false;
    qint64 m_received = 0;
    std::optional<Exception> m_sinkError;
};
