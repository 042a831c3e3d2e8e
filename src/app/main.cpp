#include "common/Exception.h"
#include "common/QtCompat.h"
#include "platform/Clock.h"
#include "platform/QtProgramControl.h"
#include "platform/SingleInstanceLock.h"

#include "app/WidgetMessageBox.h"
#include "app/ZLKWApplication.h"
#include "app/ZLKWClient.h"

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QtCompat::scaleToScreenDpi();
    ZLKWApplication application(argc, argv);
    ZLKWApplication::setStyle(u"Fusion"_s);
    // The window hides into the tray; only the exit command ends the program.
    ZLKWApplication::setQuitOnLastWindowClosed(false);

    // The start reports its own errors; this guard is for what no step
    // foresaw, which must still be said before the program ends.
    try {
        const QString programFile = QCoreApplication::applicationFilePath();
        const QStringList arguments = QCoreApplication::arguments();
        const QString startReportFile
            = arguments.size() == 3 && arguments[1] == ProgramControl::StartReportOption ? arguments[2] : QString();
        SingleInstanceLock instanceLock(u"ZLKWClient"_s);
        QtProgramControl program(instanceLock, programFile);
        WidgetMessageBox messages;
        SystemClock clock;
        ZLKWClient client({messages, program, instanceLock, clock, programFile, startReportFile});
        return client.run();
    } catch (const Exception &error) {
        WidgetMessageBox().information(error.message());
    } catch (const std::exception &error) {
        WidgetMessageBox().information(QString::fromLocal8Bit(error.what()));
    }
    return 1;
}
