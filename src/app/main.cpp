#include "Clock.h"
#include "QtProgramControl.h"
#include "SingleInstanceLock.h"
#include "WidgetMessageBox.h"
#include "ZLKWApplication.h"
#include "ZLKWClient.h"

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    ZLKWApplication application(argc, argv);
    ZLKWApplication::setStyle(u"Fusion"_s);
    // The window hides into the tray; only the exit command ends the program.
    ZLKWApplication::setQuitOnLastWindowClosed(false);

    const QString programFile = QCoreApplication::applicationFilePath();
    SingleInstanceLock instanceLock(u"ZLKWClient"_s);
    QtProgramControl program(instanceLock, programFile);
    WidgetMessageBox messages;
    SystemClock clock;
    ZLKWClient client({messages, program, instanceLock, clock, programFile});
    return client.run();
}
