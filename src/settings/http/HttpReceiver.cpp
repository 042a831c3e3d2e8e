#include "settings/http/HttpReceiver.h"

#include "common/NetworkWaits.h"

#include <QEventLoop>
#include <QNetworkReply>

#include <utility>

namespace {

constexpr qint64 ReadAhead = 1024 * 1024;

} // namespace

HttpReceiver::HttpReceiver(QNetworkReply &reply, std::chrono::milliseconds silence, qint64 maxBytes, Sink sink)
    : m_reply(reply)
    , m_silenceAllowed(silence)
    , m_maxBytes(maxBytes)
    , m_sink(std::move(sink))
{
    // Without a bound Qt's network thread reads on however much arrives,
    // whatever is taken from it here; with one it reads no further ahead
    // than this, and stops where the answer is broken off.
    m_reply.setReadBufferSize(ReadAhead);
    m_silence.setSingleShot(true);
    m_deadline.setSingleShot(true);
    QObject::connect(&m_silence, &QTimer::timeout, &m_reply, [this] { stop(End::Silent); });
    QObject::connect(&m_deadline, &QTimer::timeout, &m_reply, [this] { stop(End::Overdue); });
    QObject::connect(&m_reply, &QNetworkReply::metaDataChanged, &m_silence, [this] {
        heard();
        checkAnnouncedLength();
    });
    QObject::connect(&m_reply, &QNetworkReply::redirected, &m_silence, [this] { heard(); });
    QObject::connect(&m_reply, &QNetworkReply::readyRead, &m_silence, [this] {
        heard();
        take();
    });
}

void HttpReceiver::run(std::chrono::milliseconds deadline, bool userInput)
{
    QEventLoop loop;
    QObject::connect(&m_reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    m_silence.start(m_silenceAllowed);
    m_deadline.start(deadline);
    if (!m_reply.isFinished()) {
        const NetworkWaits::Scope waiting;
        loop.exec(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    if (m_end == End::Finished)
        take();
}

void HttpReceiver::heard()
{
    m_answered = true;
    m_silence.start(m_silenceAllowed);
}

void HttpReceiver::checkAnnouncedLength()
{
    if (m_reply.header(QNetworkRequest::ContentLengthHeader).toLongLong() > m_maxBytes)
        stop(End::TooLarge);
}

void HttpReceiver::take()
{
    if (m_end != End::Finished)
        return;
    if (m_received + m_reply.bytesAvailable() > m_maxBytes)
        return stop(End::TooLarge);
    const QByteArray piece = m_reply.readAll();
    m_received += piece.size();
    const int status = m_reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (piece.isEmpty() || status < 200 || status >= 300)
        return;
    // Called from the reply's signals: an exception must not travel
    // through Qt's event loop.
    try {
        m_sink(piece);
    } catch (const Exception &error) {
        m_sinkError = error;
        stop(End::SinkFailed);
    }
}

// Aborting finishes the reply, which ends the wait.
void HttpReceiver::stop(End end)
{
    m_end = end;
    m_reply.abort();
}
