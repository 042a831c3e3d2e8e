#pragma once

#include <QtGlobal>

// A program started on its own (QProcess::startDetached), known only by its
// process id.
namespace DetachedProcess {

// Ends it at once and waits, a few seconds at most, until the system has
// let go of what it held (its files, its single-instance guard). False
// when it cannot be ended.
bool end(qint64 processId);

// Still running: not ended, nor a zombie that nobody collected yet.
bool running(qint64 processId);

} // namespace DetachedProcess
