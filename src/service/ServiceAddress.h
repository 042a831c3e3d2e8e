#pragma once

#include "service/datasnap/DbxConnection.h"

#include <QString>

#include <optional>

class TAppInfo;

// The backup service's "host:port" and the connection made from it.
struct ServiceAddress
{
    QString host;
    QString port;

    // Split at the first colon; nullopt when host or port is missing.
    static std::optional<ServiceAddress> parse(const QString &address);

    // The connection properties, time-outs and limits from the client settings.
    // Throws when the port is not a number, as the Delphi client does.
    DbxConnection::Settings connectionSettings(const TAppInfo &settings) const;
};
