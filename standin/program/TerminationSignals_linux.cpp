/*
 * Blocks SIGTERM and SIGINT in the constructing thread, whose later threads inherit the mask, and
 * collects them with sigwait, which needs them blocked beforehand.
 */
#include "program/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>

namespace {

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

TerminationSignals::TerminationSignals()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int TerminationSignals::wait() const
{
    const sigset_t set = terminationSet();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) { }
    return signal;
}
