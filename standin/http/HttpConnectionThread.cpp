#include "HttpConnectionThread.h"

#include "ConnectionClosed.h"
#include "Exception.h"
#include "HttpConnection.h"
#include "ServiceLog.h"

using namespace Qt::StringLiterals;

HttpConnectionThread::HttpConnectionThread(const HttpSite &site, const ServiceClock &clock, qintptr descriptor,
                                           std::chrono::milliseconds requestTimeout)
    : m_site(site)
    , m_clock(clock)
    , m_descriptor(descriptor)
    , m_requestTimeout(requestTimeout)
{
}

void HttpConnectionThread::run()
{
    try {
        HttpConnection(m_site, m_clock, m_descriptor, m_requestTimeout).serve();
    } catch (const ConnectionClosed &) {
        // Browsers and download tools drop connections all the time; the
        // client side saw what happened, the log need not.
    } catch (const Exception &error) {
        ServiceLog::line(u"an http connection could not be served: "_s + error.message());
    }
}
