#pragma once

#include <memory>

class StopRequest;

// While it exists, the signals that ask a console program to end (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT; on Windows Ctrl-C, Ctrl-Break and closing the
// console) no longer end it at once: they make the request, in the
// thread that made this object, so the program can end its tools and
// remove what it wrote. Afterwards the signals act as before.
class StopSignals
{
public:
    explicit StopSignals(StopRequest &request);
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

private:
    struct Handlers;
    std::unique_ptr<Handlers> m_handlers;
};
