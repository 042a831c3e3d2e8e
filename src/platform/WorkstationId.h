#pragma once

#include <QString>

// Names this machine to the backup service at sign-in: the system's
// machine id, or the host name where there is none.
class WorkstationId
{
public:
    static QString current();
};
