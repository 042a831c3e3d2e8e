#pragma once

#include "connection/SignInThrottle.h"
#include "methods/UploadAdmissions.h"
#include "program/ServiceClock.h"
#include "program/ServiceConfig.h"

#include <QMutex>

#include <memory>

// What all connections of a running service share.
struct ServiceContext
{
    ServiceConfig config;
    std::shared_ptr<const ServiceClock> clock;
    // Makes an upload's quota check, stored file and log row one step, so
    // that two connections cannot both take the day's last upload.
    QMutex uploadLock;
    SignInThrottle signInThrottle;
    UploadAdmissions uploads;
};
