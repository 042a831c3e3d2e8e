/*
 * Carries a signal into the event loop: the handler marks the request and writes a byte to a pipe,
 * and the notifier on the read end then calls request(). The handler gets no context pointer, so
 * it works through globals, which serve one StopSignals object at a time.
 */
#include "platform/StopSignals.h"

#include "common/StopRequest.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace {

constexpr std::array StopSignalNumbers{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A handler may only set a lock-free flag and write to a descriptor: work
// that runs without an event loop (decoding an archive) sees the flag, the
// pipe carries the request into the event loop.
StopRequest *g_request = nullptr;
int g_writeEnd = -1;

void onStopSignal(int signalNumber)
{
    const int savedErrno = errno;
    g_request->markRequested();
    const char byte = static_cast<char>(signalNumber);
    // The pipe does not block, so a full one drops the byte; unread bytes already there wake the
    // notifier.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

struct StopSignals::Handlers
{
    std::array<int, 2> pipe{-1, -1};
    std::array<struct sigaction, StopSignalNumbers.size()> previous{};
    std::unique_ptr<QSocketNotifier> notifier;
};

StopSignals::StopSignals(StopRequest &request)
    : m_handlers(std::make_unique<Handlers>())
{
    if (::pipe2(m_handlers->pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // The globals must be set before sigaction(), as a signal may arrive right after it.
    g_request = &request;
    g_writeEnd = m_handlers->pipe[1];
    m_handlers->notifier = std::make_unique<QSocketNotifier>(m_handlers->pipe[0], QSocketNotifier::Read);
    QObject::connect(m_handlers->notifier.get(), &QSocketNotifier::activated, &request, [this, &request] {
        char bytes[16];
        // Empties the pipe, so several signals in a row make one request.
        while (::read(m_handlers->pipe[0], bytes, sizeof bytes) > 0) { }
        request.request();
    });
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < StopSignalNumbers.size(); ++i)
        ::sigaction(StopSignalNumbers[i], &action, &m_handlers->previous[i]);
}

StopSignals::~StopSignals()
{
    // Without a pipe the constructor installed nothing, so there is nothing to undo.
    if (m_handlers->pipe[0] < 0)
        return;
    // The old handlers return first, while the globals and the pipe still serve ours.
    for (std::size_t i = 0; i < StopSignalNumbers.size(); ++i)
        ::sigaction(StopSignalNumbers[i], &m_handlers->previous[i], nullptr);
    m_handlers->notifier.reset();
    g_writeEnd = -1;
    g_request = nullptr;
    ::close(m_handlers->pipe[0]);
    ::close(m_handlers->pipe[1]);
}
