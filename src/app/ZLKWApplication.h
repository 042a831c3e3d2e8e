#pragma once

#include <QApplication>

#include <functional>

class Exception;

// The application object. Qt has no hook for an exception that no code
// path handles; every event passes through notify(), so this is where one
// is caught, once, and handed to the error handler (the error translation).
class ZLKWApplication : public QApplication
{
public:
    using ErrorHandler = std::function<void(const Exception &)>;

    ZLKWApplication(int &argc, char **argv);

    // Without a handler an escaping error is shown as it is.
    static void setErrorHandler(ErrorHandler handler);
    static void handleError(const Exception &error);

    bool notify(QObject *receiver, QEvent *event) override;

    // The application title, where the desktop names the program rather
    // than one of its windows (the notification area). Not Qt's display
    // name: that one is appended to every window and message-box title.
    static inline const QString Title = QStringLiteral("翎舟琥珀岗哨客户端系统");
};
