#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

// Everything a service instance keeps lies under one data directory, so a
// test or a demo owns a whole service by owning a directory. service.ini
// there may override the secrets the service accepts.
struct ServiceConfig
{
    QString dataDirectory;
    // The connection credentials every client sends in connect.
    QString dataSnapUser;
    QString dataSnapPassword;
    // The key of the string cipher the client applies to its login password.
    QString cipherKey;
    // How long a connection may take to sign in ([Limits] SignInDeadline, ms).
    std::chrono::milliseconds signInDeadline{30000};
    // An upload's stream must arrive at this many bytes a second at least
    // ([Limits] UploadFloorRate), with this much time besides ([Limits]
    // UploadGrace, ms); past that it is cut off.
    std::int64_t uploadFloorRate = 16 * 1024;
    std::chrono::milliseconds uploadGrace{60000};
    // Room an upload must leave free on the archives' disk ([Limits]
    // FreeSpaceMargin, MiB), for the database and the system.
    std::int64_t freeSpaceMargin = 64LL * 1024 * 1024;
    // Signed-in connections one account may hold ([Limits]
    // ConnectionsPerAccount) and one address ([Limits]
    // SignedInPerAddress); past either the oldest are closed.
    int connectionsPerAccount = 8;
    int signedInPerAddress = 64;

    QString databasePath() const;
    QString archiveDirectory() const;
    // The vendor's download files, served over HTTP as /down/<name>.
    QString downloadDirectory() const;

    // Reads DIR/service.ini when it exists; throws Exception when the
    // directory cannot be created, or when archives are stored but the
    // database that names their accounts is empty or no SQLite file (a
    // crash during a copy, a full disk): opening it would start a service
    // without accounts beside them.
    static ServiceConfig load(const QString &dataDirectory);
};
