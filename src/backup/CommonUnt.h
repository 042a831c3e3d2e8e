#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

class StopRequest;

// How one console tool ended: whether it could be started at all, whether
// it exited with code 0, and its standard output and error merged (or the
// start error, when it never ran); whether it was ended because it ran
// past its deadline, and the deadline it had.
struct ToolOutcome
{
    bool started = false;
    bool succeeded = false;
    QString output;
    bool overdue = false;
    std::chrono::milliseconds deadline{0};
};

// A tool run without a deadline, where none is wanted.
inline constexpr std::chrono::milliseconds NoToolDeadline = std::chrono::milliseconds::max();

// Runs one console tool with its arguments as separate items (no shell, so
// nothing inside an argument can split the command), standard output and
// error merged, its input at its end from the start; events keep being
// processed while it runs. `environment` is the tool's whole environment.
// A tool still running at its deadline (counted from its start) is ended
// with every process it started: an overdue, failed run. With a stop
// request, the tool is ended the same way when the request comes (a
// request made before never starts it: a failed run). The tool ends with
// this program however the program ends.
ToolOutcome RunTool(const QString &tool, const QStringList &arguments, const QProcessEnvironment &environment,
                    std::chrono::milliseconds deadline, const StopRequest *stop = nullptr);

// RunTool as the snapshot knows it: true exactly when the tool ran and
// exited with code 0. A tool that cannot be started counts as a failed
// run, with the start error as output.
bool RunCommand(const QString &tool, const QStringList &arguments, QString &output,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                std::chrono::milliseconds deadline = NoToolDeadline);
