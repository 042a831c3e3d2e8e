#include "Exception.h"
#include "SupportTool.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Each command reports its own errors; this guard is for what none
    // foresaw, which is still said, with exit code 1, never an abort.
    try {
        SupportTool tool(out, err, QCoreApplication::applicationFilePath());
        return tool.run(QCoreApplication::arguments());
    } catch (const Exception &error) {
        err << error.message() << Qt::endl;
    } catch (const std::exception &error) {
        err << QString::fromLocal8Bit(error.what()) << Qt::endl;
    }
    return 1;
}
