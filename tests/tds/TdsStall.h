#pragma once

// Where the responder stops answering, as a server that hangs: from that
// point on a connection is still read but gets no reply at all, not even to
// the client's attention (its cancel).
enum class TdsStall {
    Never,
    // From the first message: not even the prelogin is answered.
    AtPrelogin,
    // After an accepted login, at what Qt sends as it opens the connection.
    AtOpen,
    // At the first request that names T_CLIENT, Qt's open answered.
    AtStatement,
};
