#include "program/ServiceCommandLine.h"
#include "program/TerminationSignals.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // First, before any thread exists, so that every thread inherits the
    // blocked signals and only the wait below receives them.
    const TerminationSignals termination;
    QCoreApplication application(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    ServiceCommandLine commandLine(in, out, err, [&termination] { termination.wait(); });
    return commandLine.run(QCoreApplication::arguments());
}
