#pragma once

#include <QString>

// Processes as /proc shows them, for tests that prove a tool was ended. A
// kill is delivered, not acted on at once: the waits give it ten seconds.
namespace ProcessWatch {

// Whether a process other than a zombie names `path` on its command line.
bool aProcessNames(const QString &path);
// Until no process names `path`; false after ten seconds.
bool noProcessNamesWithin(const QString &path);
// Until the process is gone, or a zombie its parent (now init) has yet to
// reap; false after ten seconds.
bool goneWithin(const QString &pid);

} // namespace ProcessWatch
