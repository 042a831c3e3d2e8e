#pragma once

class QProcess;

// A tool that must not outlive the program that started it, however the
// program ends (even SIGKILL): a gbak left running would go on writing a
// file nobody will ever use or remove.
namespace ToolLifetime {

// Before start(): on Linux the kernel ends the tool when its parent
// thread ends. Windows has no such tie for a single process; there the
// tool is ended only on the ways out the program sees.
void endWithParent(QProcess &process);

} // namespace ToolLifetime
