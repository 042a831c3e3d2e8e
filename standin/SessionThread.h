#pragma once

#include <QThread>

struct ServiceContext;

// Serves one accepted connection on a thread of its own, so that a slow
// upload never holds up another client.
class SessionThread final : public QThread
{
public:
    SessionThread(ServiceContext &context, qintptr descriptor);

protected:
    void run() override;

private:
    ServiceContext &m_context;
    qintptr m_descriptor;
};
