#pragma once

#include <QtGlobal>

// How many bytes written to a connected TCP socket its peer has not yet
// acknowledged: those the system still holds to send or to send again.
// What the peer has taken of a response is what was written less this.
// 0 when it cannot be read.
qint64 unacknowledgedBytes(qintptr descriptor);
