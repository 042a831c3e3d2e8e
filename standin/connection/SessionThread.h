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

    // A session needs little (its JSON nests at most 32 deep, no method
    // recurses); the system's default of 8 MiB a thread makes each start
    // map a stack anew, which a flood of short connections would wait on.
    static constexpr uint StackSize = 1024 * 1024;

protected:
    void run() override;

private:
    ServiceContext &m_context;
    qintptr m_descriptor;
    std::shared_ptr<ConnectionStanding> m_standing;
};
