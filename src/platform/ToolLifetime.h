#pragma once

class QProcess;

// A tool that must not outlive the program that started it, however the
// program ends (even SIGKILL): a gbak left running would go on writing a
// file nobody will ever use or remove. Nor may what the tool started
// outlive the tool when the tool is ended: a helper it forked would go on
// holding the database or the server.
namespace ToolLifetime {

// Before start(): on Linux the kernel ends the tool when its parent
// thread ends, and the tool leads a process group of its own, which holds
// whatever it starts. Windows has no such tie for a single process; there
// the tool is ended only on the ways out the program sees.
void endWithParent(QProcess &process);

// Ends a tool started after endWithParent(), and every process it started
// that still runs, at once: on Linux its process group, on Windows the
// processes descended from it.
void endWithChildren(QProcess &process);

} // namespace ToolLifetime
