#pragma once

#include "connection/ConnectionStanding.h"

#include <QThread>

#include <memory>

struct ServiceContext;

// Serves one accepted connection on a thread of its own, so that a slow
// upload never holds up another client.
class SessionThread final : public QThread
{
public:
    SessionThread(ServiceContext &context, qintptr descriptor, std::shared_ptr<ConnectionStanding> standing);

protected:
    void run() override;

private:
    ServiceContext &m_context;
    qintptr m_descriptor;
    std::shared_ptr<ConnectionStanding> m_standing;
};
