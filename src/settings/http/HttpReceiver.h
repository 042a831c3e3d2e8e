#pragma once

#include <QByteArray>
#include <QTimer>

#include <chrono>

class QNetworkReply;

// Receives one HTTP answer: in full, or broken off (the reply aborted, the
// connection closed) as soon as the site has been silent too long, the
// request has taken too long in all, or the answer shows to be larger than
// allowed, by its announced length or by what has arrived. While it waits
// the calling thread runs a local event loop without user input.
class HttpReceiver
{
public:
    enum class End { Finished, Silent, Overdue, TooLarge };

    HttpReceiver(QNetworkReply &reply, std::chrono::milliseconds silence, qint64 maxBytes);

    // Returns when the reply has finished or was broken off, at the latest
    // after deadline.
    void run(std::chrono::milliseconds deadline);

    End end() const { return m_end; }
    // Some part of an answer (a header at least) arrived.
    bool answered() const { return m_answered; }
    QByteArray &body() { return m_body; }

private:
    void heard();
    void checkAnnouncedLength();
    void take();
    void stop(End end);

    QNetworkReply &m_reply;
    std::chrono::milliseconds m_silenceAllowed;
    qint64 m_maxBytes;
    QTimer m_silence;
    QTimer m_deadline;
    End m_end = End::Finished;
    bool m_answered = false;
    QByteArray m_body;
};
