#pragma once

#include "program/EventTally.h"
#include "program/ServiceContext.h"

#include <QHostAddress>

#include <memory>

class AcceptThread;

// The stand-in backup service: a DataSnap TCP server with the vendor's
// three server classes, over the accounts, log and archives of one data
// directory. It runs on threads of its own, so the caller needs no event
// loop: a test starts it on port 0, reads port() and talks to it.
class BackupServer
{
public:
    BackupServer(ServiceConfig config, std::shared_ptr<const ServiceClock> clock);
    ~BackupServer();
    BackupServer(const BackupServer &) = delete;
    BackupServer &operator=(const BackupServer &) = delete;

    // Opens the database (creating its tables) and binds the address; port
    // 0 picks a free one. Throws Exception when either fails.
    void start(const QHostAddress &address, quint16 port);
    // Closes the listener and every connection; waits for them to end.
    void stop();

    QHostAddress address() const;
    quint16 port() const;

private:
    ServiceContext m_context;
    // Outlives the thread that counts into it.
    EventTally m_tally;
    std::unique_ptr<AcceptThread> m_acceptThread;
};
