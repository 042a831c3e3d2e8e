#include "backup/CommonUnt.h"

#include "common/StopRequest.h"
#include "platform/ToolLifetime.h"

#include <QEventLoop>
#include <QProcess>

ToolOutcome RunTool(const QString &tool, const QStringList &arguments, const QProcessEnvironment &environment,
                    const StopRequest *stop)
{
    if (stop != nullptr && stop->isRequested())
        return {};
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Nobody can answer a tool's question: gbak on a full disk asks for the
    // next volume and would wait for ever on an open input. At the end of
    // its input it gives up and fails. (closeWriteChannel() before start()
    // leaves the pipe open.)
    process.setStandardInputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    if (stop != nullptr) {
        ToolLifetime::endWithParent(process);
        QObject::connect(stop, &StopRequest::requested, &process, &QProcess::kill);
    }
    process.start(tool, arguments);
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec();
    ToolOutcome outcome;
    if (process.error() == QProcess::FailedToStart) {
        outcome.output = process.errorString();
        return outcome;
    }
    outcome.started = true;
    outcome.output = QString::fromLocal8Bit(process.readAll()).replace(QLatin1String("\n"), QLatin1String("\r\n"));
    outcome.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return outcome;
}

bool RunCommand(const QString &tool, const QStringList &arguments, QString &output,
                const QProcessEnvironment &environment)
{
    const ToolOutcome outcome = RunTool(tool, arguments, environment);
    output = outcome.output;
    return outcome.succeeded;
}
