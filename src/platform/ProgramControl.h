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
    // it is up (StartReportOption). Then this instance ends and true comes
    // back. Otherwise the new one is ended, this instance holds its guard
    // again and goes on, and false comes back.
    virtual bool handOver(std::chrono::milliseconds bound) = 0;

    // `program --report-start FILE`: the program appends a line to FILE
    // once it holds the single-instance guard, which only a program that
    // loaded and ran can do.
    static inline const QString StartReportOption = QStringLiteral("--report-start");
};
