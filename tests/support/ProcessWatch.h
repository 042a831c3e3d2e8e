#pragma once

#include <QString>

// Processes as /proc shows them, for tests that prove a tool was ended. A
// kill is delivered, not acted on at once: the waits wait for each
// process's end itself (its pidfd), ten seconds at most, which only keeps
// a process that was not ended from hanging the test. Linux only.
namespace ProcessWatch {

// Until no process but a zombie names `path` on its command line.
bool noProcessNamesWithin(const QString &path);
// Until the process is gone, or a zombie its parent (now init) has yet to reap.
bool goneWithin(const QString &pid);

} // namespace ProcessWatch
