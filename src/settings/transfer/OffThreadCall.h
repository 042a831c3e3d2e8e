#pragma once

#include <functional>

// Runs blocking work (a database login that may take its whole time-out)
// on a thread of its own while the calling thread waits in a local event
// loop without user input: the window keeps painting, but nothing the user
// does can start a second piece of work in the middle of the first. An
// exception the work throws is thrown again on the calling thread.
namespace OffThreadCall {

void run(const std::function<void()> &work);

} // namespace OffThreadCall
