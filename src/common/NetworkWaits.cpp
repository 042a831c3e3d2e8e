#include "common/NetworkWaits.h"

namespace {

// Waits nest on the one thread that runs the window and the network.
thread_local int depth = 0;

} // namespace

bool NetworkWaits::active()
{
    return depth > 0;
}

NetworkWaits::Scope::Scope()
{
    ++depth;
}

NetworkWaits::Scope::~Scope()
{
    --depth;
}
