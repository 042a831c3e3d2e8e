/*
 * Raises the stop flag and announces it once, however often it is asked.
 */
#include "common/StopRequest.h"

void StopRequest::request()
{
    // The flag is set before the signal goes out, so a slot that polls isRequested() already sees
    // true.
    m_requested.store(true);
    // markRequested() may have set m_requested without emitting, so a flag of its own records
    // whether the signal went out. exchange() lets just one of several callers emit.
    if (!m_announced.exchange(true))
        emit requested();
}
