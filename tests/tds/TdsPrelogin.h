#pragma once

#include <QByteArray>

// The responder's PRELOGIN answer. It offers no encryption, so the session
// stays in clear text; a client that insists on TLS gives up, as it would
// with any server lacking it.
class TdsPrelogin
{
public:
    static QByteArray reply();
};
