/*
 * Turns IPv4-mapped addresses into plain IPv4; others pass through unchanged.
 */
#include "connection/PeerAddress.h"

QHostAddress unmappedAddress(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(ipv4) : address;
}
