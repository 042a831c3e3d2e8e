#pragma once

// SIGTERM and SIGINT as an ordinary wait: constructed before any thread
// exists, it blocks both signals in every thread that follows, and wait()
// returns in the one thread that asks once either arrives. The server
// can then stop cleanly instead of dying in the middle of a write.
class TerminationSignals
{
public:
    TerminationSignals();

    // The signal that arrived.
    int wait() const;
};
