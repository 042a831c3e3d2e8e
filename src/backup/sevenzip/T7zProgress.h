#pragma once

#include "backup/sevenzip/SevenZipTypes.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

// The library's progress reports, passed on to the caller's callback for
// an update or an extraction. The callback cancels by answering false; an
// exception from it, or from anything else the library called, stops the
// library the only way there is mid-item (E_ABORT) and is kept to be
// reported once the library call has returned. The library may report
// from a worker thread.
class T7zProgress
{
public:
    using Callback = std::function<bool(std::uint64_t aDone, std::uint64_t aTotal)>;

    explicit T7zProgress(Callback aCallback);

    void SetTotal(SevenZip::UInt64 aTotal) noexcept { m_total = aTotal; }
    SevenZip::HRESULT SetCompleted(const SevenZip::UInt64 *aDone) noexcept;
    // Keeps the exception being handled; the answer that stops the library.
    SevenZip::HRESULT Fail() noexcept;
    std::exception_ptr TakeFailure();

private:
    Callback m_callback;
    std::atomic<std::uint64_t> m_total{0};
    std::mutex m_failureLock;
    std::exception_ptr m_failure;
};
