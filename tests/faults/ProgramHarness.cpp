// The client as the shop runs it, with its real program control and main
// loop, but with the person at the screen played by this harness: every
// message box is answered at once (OK, and Yes to questions), the
// settings dialog of a refused sign-in is given the password on the
// command line and saved, and once the main window is up one action is
// taken. Everything the person saw goes, a line each, to harness.log
// beside the program, with the exit code at the end.
//
//   zlkw-harness [--then quit|rejoin|exit-during-upload|upload] [--on-go]
//                [--password P]
//
// quit (the default, also of an instance the client restarts itself):
// the exit command; rejoin: the re-join; upload: the upload button;
// exit-during-upload: the upload button, then the exit command while the
// archive travels. With --on-go the action waits for a file "go" beside
// the program, so that a test can change the scene first.
#include "platform/AppMessageBox.h"
#include "platform/Clock.h"
#include "platform/QtProgramControl.h"
#include "platform/SingleInstanceLock.h"

#include "app/TMainForm.h"
#include "app/ZLKWApplication.h"
#include "app/ZLKWClient.h"
#include "app/dialogs/TSetUpForm.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

QString appPath()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + u'/';
}

void logLine(const QString &line)
{
    QFile log(appPath() + u"harness.log"_s);
    if (log.open(QIODevice::Append))
        log.write((line + u'\n').toUtf8());
}

class AnsweringMessageBox final : public AppMessageBox
{
public:
    void information(const QString &text) override { logLine(u"message: "_s + text); }
    bool question(const QString &text, DefaultButton) override
    {
        logLine(u"question: "_s + text);
        return true;
    }
    QString input(const QString &, const QString &prompt, const QString &) override
    {
        logLine(u"input: "_s + prompt);
        return {};
    }
};

TMainForm *mainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<TMainForm *>(widget); form && form->isVisible())
            return form;
    }
    return nullptr;
}

// Polls every 50 ms until step returns true.
void every50ms(std::function<bool()> step)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, step = std::move(step)] {
        if (step())
            poll->deleteLater();
    });
    poll->start(50);
}

void saveThePassword(const QString &password)
{
    every50ms([password] {
        auto *form = qobject_cast<TSetUpForm *>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return false;
        logLine(u"settings dialog"_s);
        form->edtPassword->setText(password);
        form->bbtnSave->click();
        return true;
    });
}

void exitDuringTheUpload(TMainForm *form)
{
    every50ms([form] {
        if (form->controls().lblInfo->text() != u"数据上传中！"_s)
            return false;
        form->tsbtnCloseClick();
        return true;
    });
}

void actOnceTheWindowIsUp(const QString &action, bool onGo)
{
    every50ms([action, onGo, seen = false]() mutable {
        TMainForm *form = mainWindow();
        if (!form)
            return false;
        if (!seen)
            logLine(u"window"_s);
        seen = true;
        if (onGo && !QFileInfo::exists(appPath() + u"go"_s))
            return false;
        if (action == u"rejoin"_s) {
            form->bbtnJoinServiceClick();
        } else if (action == u"upload"_s || action == u"exit-during-upload"_s) {
            if (action == u"exit-during-upload"_s)
                exitDuringTheUpload(form);
            form->bbtnBackUpClick();
        } else {
            form->tsbtnCloseClick();
        }
        return true;
    });
}

} // namespace

int main(int argc, char *argv[])
{
    ZLKWApplication application(argc, argv);
    ZLKWApplication::setQuitOnLastWindowClosed(false);
    QCommandLineParser parser;
    const QCommandLineOption then(u"then"_s, u"The action once the window is up."_s, u"action"_s, u"quit"_s);
    const QCommandLineOption onGo(u"on-go"_s, u"The action waits for the file go."_s);
    const QCommandLineOption password(u"password"_s, u"Saved in the settings dialog."_s, u"password"_s);
    parser.addOptions({then, onGo, password});
    parser.process(application);

    const QString programFile = QCoreApplication::applicationFilePath();
    SingleInstanceLock instanceLock(u"ZLKWClient"_s);
    QtProgramControl program(instanceLock, programFile);
    AnsweringMessageBox messages;
    SystemClock clock;
    if (parser.isSet(password))
        saveThePassword(parser.value(password));
    actOnceTheWindowIsUp(parser.value(then), parser.isSet(onGo));
    const int code = ZLKWClient({messages, program, instanceLock, clock, programFile}).run();
    logLine(u"exit "_s + QString::number(code));
    return code;
}
