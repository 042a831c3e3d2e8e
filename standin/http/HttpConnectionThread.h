#pragma once

#include <QThread>

#include <chrono>

class HttpSite;
class ServiceClock;

// Serves one accepted HTTP connection on a thread of its own, so that a
// slow or silent client never holds up another.
class HttpConnectionThread final : public QThread
{
public:
    HttpConnectionThread(const HttpSite &site, const ServiceClock &clock, qintptr descriptor,
                         std::chrono::milliseconds requestTimeout);

protected:
    void run() override;

private:
    const HttpSite &m_site;
    const ServiceClock &m_clock;
    qintptr m_descriptor;
    std::chrono::milliseconds m_requestTimeout;
};
