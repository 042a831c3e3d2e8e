#pragma once

#include <QString>

#include <chrono>

// Running, ending and restarting the program. A request to end only ends
// the program's main event loop, and only once the handler that asked has
// returned to it: waits nested inside that handler (a service call, a tool
// run, a message box) go on as usual, so nothing is cut off half-way and
// nothing waits on a loop that has already quit. A request that comes
// before the loop runs keeps it from ever running.
class ProgramControl
{
public:
    virtual ~ProgramControl() = default;

    // Runs the main event loop until terminate(); the exit code.
    virtual int exec() = 0;
    virtual void terminate() = 0;
    virtual bool isTerminating() const = 0;
    // Ends this instance and starts the program file anew; the new instance
    // must not be refused by this one's single-instance guard.
    virtual void restart() = 0;
    // Hands over to a new version put in the program file's place: lets go
    // of the guard, starts it and waits, up to bound, for it to report that
    // it is up (StartReportOption), then watches it for HandOverWatch more.
    // If it runs on, this instance ends and true comes back. Otherwise (no
    // report, or it ended while watched) the new one is ended, this
    // instance holds its guard again and goes on, and false comes back.
    virtual bool handOver(std::chrono::milliseconds bound) = 0;

    // `program --report-start FILE`: the program appends a line to FILE
    // once it is up: its window made and filled, its settings read, and its
    // event loop turning. A program that loaded but fails later in its
    // start (a setting it cannot read, a crash in its window) never does.
    static inline const QString StartReportOption = QStringLiteral("--report-start");
    // How long a new version must keep running once it reported, before
    // the update counts as done: a fault of its first moments (its first
    // timers, its first answers from the service) shows within it, while
    // the instance it replaces is still there to put the old program back.
    static constexpr std::chrono::seconds HandOverWatch{10};
};
