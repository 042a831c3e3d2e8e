#pragma once

// Waits on the network run an event loop of their own (without user input),
// so that the window keeps painting and its timers keep running while a
// peer is slow. A timer whose handler talks to the network may therefore
// fire in the middle of another call: it asks active() first and leaves
// its work to its next tick.
namespace NetworkWaits {

bool active();

// Marks one wait for its lifetime.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

} // namespace NetworkWaits
