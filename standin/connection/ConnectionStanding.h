#pragma once

#include <atomic>

// What a connection's thread tells the accepting thread about its peer:
// whether it has shown who it is (a shop signed in). A peer that has not
// may be put out to make room for a new one; one that has never is.
struct ConnectionStanding
{
    std::atomic<bool> established{false};
};
