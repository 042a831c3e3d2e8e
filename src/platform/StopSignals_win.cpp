#include "platform/StopSignals.h"

#include "common/StopRequest.h"

#include <QMetaObject>

#include <windows.h>

namespace {

// The console's handler runs in a thread of its own: the request is queued
// to the thread of the object.
StopRequest *g_request = nullptr;

BOOL WINAPI onConsoleEvent(DWORD)
{
    if (g_request == nullptr)
        return FALSE;
    g_request->markRequested();
    QMetaObject::invokeMethod(g_request, &StopRequest::request, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

struct StopSignals::Handlers
{
};

StopSignals::StopSignals(StopRequest &request)
    : m_handlers(std::make_unique<Handlers>())
{
    g_request = &request;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

StopSignals::~StopSignals()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    g_request = nullptr;
}
