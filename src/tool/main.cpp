#include "common/Exception.h"
#include "platform/ConsoleStream.h"

#include "tool/SupportTool.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    ConsoleStream output(ConsoleStream::Channel::Output);
    ConsoleStream error(ConsoleStream::Channel::Error);
    QTextStream &out = output.text();
    QTextStream &err = error.text();
    // Each command reports its own errors; this guard is for what none
    // foresaw, which is still said, with exit code 1, never an abort.
    try {
        SupportTool tool(out, err, QCoreApplication::applicationFilePath());
        return tool.run(QCoreApplication::arguments());
    } catch (const Exception &failure) {
        err << failure.message() << Qt::endl;
    } catch (const std::exception &failure) {
        err << QString::fromLocal8Bit(failure.what()) << Qt::endl;
    }
    return 1;
}
