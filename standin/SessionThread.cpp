/*
 * Runs one server session on its own thread; an Exception from it is logged and ends this
 * connection without leaving the thread.
 */
#include "SessionThread.h"

#include "Exception.h"
#include "ServerSession.h"
#include "ServiceLog.h"

using namespace Qt::StringLiterals;

SessionThread::SessionThread(ServiceContext &context, qintptr descriptor)
    : m_context(context)
    , m_descriptor(descriptor)
{
}

void SessionThread::run()
{
    try {
        ServerSession(m_context, m_descriptor).run();
    } catch (const Exception &error) {
        ServiceLog::line(u"a connection could not be served: "_s + error.message());
    }
}
