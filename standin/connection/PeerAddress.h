#pragma once

#include <QHostAddress>

// The address of the peer of an accepted connection, before the descriptor
// becomes a socket in its own thread; an IPv4 peer on an IPv6 listener is
// given as IPv4, so that one host counts once. Null when it cannot be read.
QHostAddress peerAddressOf(qintptr descriptor);

// An IPv4 peer on a dual-stack socket comes as an IPv4-mapped IPv6
// address; given as IPv4, it counts as the same peer either way.
QHostAddress unmappedAddress(const QHostAddress &address);
