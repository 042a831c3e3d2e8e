#pragma once

class ServiceDatabase;
struct ServiceContext;
struct SessionState;

// What a server method runs against: the service, the connection's own
// database connection, and what the connection has signed in as.
struct MethodScope
{
    ServiceContext &context;
    ServiceDatabase &database;
    SessionState &session;
};
