#pragma once

#include <QtGlobal>

#include <netinet/in.h>

// Plain POSIX sockets on 127.0.0.1 for the test peers and relays, which
// need byte-level control that Qt's sockets hide.
sockaddr_in loopbackAddress(quint16 port);

// A listening socket on a free port (written to `port`); throws
// std::runtime_error when there is none.
int listenOnLoopback(int backlog, quint16 &port);

// A socket connected to the port, or -1 when nothing accepts there.
int connectToLoopback(quint16 port);
