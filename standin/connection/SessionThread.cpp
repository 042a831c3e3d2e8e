#include "connection/SessionThread.h"

#include "common/Exception.h"

#include "connection/ServerSession.h"
#include "program/ServiceLog.h"

#include <utility>

using namespace Qt::StringLiterals;

SessionThread::SessionThread(ServiceContext &context, qintptr descriptor, std::shared_ptr<ConnectionStanding> standing)
    : m_context(context)
    , m_descriptor(descriptor)
    , m_standing(std::move(standing))
{
    setStackSize(StackSize);
}

void SessionThread::run()
{
    try {
        ServerSession(m_context, m_descriptor, *m_standing).run();
    } catch (const Exception &error) {
        // An exception leaving run() would terminate the whole process.
        ServiceLog::line(u"a connection could not be served: "_s + error.message());
    }
}
