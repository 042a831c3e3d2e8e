#pragma once

#include <QByteArray>

// One client message: the payloads of its packets joined, under the type of
// its first packet.
struct TdsMessage
{
    quint8 type = 0;
    QByteArray payload;
};
