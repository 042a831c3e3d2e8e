#pragma once

#include <QHostAddress>

// The address of the peer of an accepted connection, before the descriptor
// becomes a socket in its own thread; an IPv4 peer on an IPv6 listener is
// given as IPv4, so that one host counts once. Null when it cannot be read.
QHostAddress peerAddressOf(qintptr descriptor);
