/*
 * Turns the answer of a progress callback, or an exception from it, into a result code, and holds
 * the exception until the code that called the library collects it.
 */
#include "backup/sevenzip/T7zProgress.h"

#include <utility>

T7zProgress::T7zProgress(Callback aCallback)
    : m_callback(std::move(aCallback))
{
}

SevenZip::HRESULT T7zProgress::SetCompleted(const SevenZip::UInt64 *aDone) noexcept
{
    if (!m_callback || aDone == nullptr)
        return SevenZip::Result::Ok;
    try {
        return m_callback(*aDone, m_total) ? SevenZip::Result::Ok : SevenZip::Result::Abort;
    } catch (...) {
        return Fail();
    }
}

SevenZip::HRESULT T7zProgress::Fail() noexcept
{
    const std::lock_guard lock(m_failureLock);
    // Null outside a catch block, so call this only from one.
    m_failure = std::current_exception();
    return SevenZip::Result::Abort;
}

std::exception_ptr T7zProgress::TakeFailure()
{
    const std::lock_guard lock(m_failureLock);
    return std::exchange(m_failure, nullptr);
}
