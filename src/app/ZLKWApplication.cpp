/*
 * Sends an exception that escapes an event handler to one process-wide handler, or to a plain
 * message box while none is set. setErrorHandler replaces that handler, and handleError, which
 * TSetUpForm also calls directly, runs it.
 */
#include "app/ZLKWApplication.h"

#include "common/Exception.h"

#include "app/WidgetMessageBox.h"

namespace {

ZLKWApplication::ErrorHandler &errorHandler()
{
    static ZLKWApplication::ErrorHandler handler;
    return handler;
}

} // namespace

ZLKWApplication::ZLKWApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

void ZLKWApplication::setErrorHandler(ErrorHandler handler)
{
    errorHandler() = std::move(handler);
}

void ZLKWApplication::handleError(const Exception &error)
{
    if (errorHandler()) {
        errorHandler()(error);
        return;
    }
    // Before the translation exists, the text as it is.
    WidgetMessageBox().information(error.message());
}

bool ZLKWApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AbortException &) {
        // Silent by its nature.
    } catch (const Exception &error) {
        handleError(error);
    } catch (const std::exception &error) {
        handleError(Exception(QString::fromLocal8Bit(error.what())));
    }
    // The event counts as not handled, and the event loop goes on.
    return false;
}
