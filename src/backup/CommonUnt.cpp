#include "backup/CommonUnt.h"

#include "common/StopRequest.h"
#include "platform/ToolLifetime.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <limits>

ToolOutcome RunTool(const QString &tool, const QStringList &arguments, const QProcessEnvironment &environment,
                    std::chrono::milliseconds deadline, const StopRequest *stop)
{
    ToolOutcome outcome;
    outcome.deadline = deadline;
    if (stop != nullptr && stop->isRequested())
        return outcome;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Nobody can answer a tool's question: gbak on a full disk asks for the
    // next volume and would wait for ever on an open input. At the end of
    // its input it gives up and fails. (closeWriteChannel() before start()
    // leaves the pipe open.)
    process.setStandardInputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    ToolLifetime::endWithParent(process);
    if (stop != nullptr)
        QObject::connect(stop, &StopRequest::requested, &process,
                         [&process] { ToolLifetime::endWithChildren(process); });
    // A server that hangs holds its tool for ever: nbackup waiting on the
    // lock, gbak on the next page.
    QTimer overdue;
    overdue.setSingleShot(true);
    overdue.setTimerType(Qt::PreciseTimer);
    QObject::connect(&overdue, &QTimer::timeout, &process, [&process, &outcome] {
        if (process.state() == QProcess::NotRunning)
            return;
        outcome.overdue = true;
        ToolLifetime::endWithChildren(process);
    });
    process.start(tool, arguments);
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart) {
        if (deadline != NoToolDeadline)
            overdue.start(std::min(deadline, std::chrono::milliseconds(std::numeric_limits<int>::max())));
        loop.exec();
    }
    if (process.error() == QProcess::FailedToStart) {
        outcome.output = process.errorString();
        return outcome;
    }
    outcome.started = true;
    outcome.output = QString::fromLocal8Bit(process.readAll()).replace(QLatin1String("\n"), QLatin1String("\r\n"));
    outcome.succeeded = !outcome.overdue && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return outcome;
}

bool RunCommand(const QString &tool, const QStringList &arguments, QString &output,
                const QProcessEnvironment &environment, std::chrono::milliseconds deadline)
{
    const ToolOutcome outcome = RunTool(tool, arguments, environment, deadline);
    output = outcome.output;
    return outcome.succeeded;
}
