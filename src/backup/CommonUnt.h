#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs one console tool with its arguments as separate items (no shell, so
// nothing inside an argument can split the command), standard output and
// error merged, no time limit, its input at its end from the start; events
// keep being processed while it runs.
// True exactly when the tool ran and exited with code 0. A tool that
// cannot be started counts as a failed run, with the start error as output.
// `environment` is the tool's whole environment.
bool RunCommand(const QString &tool, const QStringList &arguments, QString &output,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
