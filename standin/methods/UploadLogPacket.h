#pragma once

#include "stores/UploadLogEntry.h"

#include <QByteArray>

#include <vector>

// The upload log GetVByUserName returns, one row per entry in the given
// order, with the fields the client's log grid expects.
class UploadLogPacket
{
public:
    static QByteArray write(const std::vector<UploadLogEntry> &entries);
};
