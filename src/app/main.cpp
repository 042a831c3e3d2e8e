#include "QtProgramControl.h"
#include "SingleInstanceLock.h"
#include "WidgetMessageBox.h"
#include "ZLKWClient.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setStyle(u"Fusion"_s);

    const QString programFile = QCoreApplication::applicationFilePath();
    SingleInstanceLock instanceLock(u"ZLKWClient"_s);
    QtProgramControl program(instanceLock, programFile);
    WidgetMessageBox messages;
    ZLKWClient client({messages, program, instanceLock, programFile});
    return client.run();
}
