#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class StopRequest;

// How one console tool ended: whether it could be started at all, whether
// it exited with code 0, and its standard output and error merged (or the
// start error, when it never ran).
struct ToolOutcome
{
    bool started = false;
    bool succeeded = false;
    QString output;
};

// Runs one console tool with its arguments as separate items (no shell, so
// nothing inside an argument can split the command), standard output and
// error merged, no time limit, its input at its end from the start; events
// keep being processed while it runs. `environment` is the tool's whole
// environment. With a stop request, the tool is killed when the request
// comes (a request made before never starts it: a failed run) and ends
// with this program however it ends.
ToolOutcome RunTool(const QString &tool, const QStringList &arguments,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                    const StopRequest *stop = nullptr);

// RunTool as the snapshot knows it: true exactly when the tool ran and
// exited with code 0. A tool that cannot be started counts as a failed
// run, with the start error as output.
bool RunCommand(const QString &tool, const QStringList &arguments, QString &output,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
