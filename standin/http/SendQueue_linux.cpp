#include "http/SendQueue.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

qint64 unacknowledgedBytes(qintptr descriptor)
{
    // SIOCOUTQ on a TCP socket: the bytes not yet acknowledged, sent or not (tcp(7)).
    int queued = 0;
    if (::ioctl(static_cast<int>(descriptor), SIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}
