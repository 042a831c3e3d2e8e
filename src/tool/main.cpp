#include "SupportTool.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    SupportTool tool(out, err, QCoreApplication::applicationFilePath());
    return tool.run(QCoreApplication::arguments());
}
