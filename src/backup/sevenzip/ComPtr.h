#pragma once

#include "backup/sevenzip/SevenZipInterfaces.h"

#include <utility>

// Holds one reference to a library or host object and gives it back on
// every way out, so the library can be unloaded only after its objects are
// gone.
template<typename T>
class ComPtr
{
public:
    ComPtr() = default;
    // Takes over a reference the caller already owns.
    explicit ComPtr(T *adopted) noexcept
        : m_object(adopted)
    {
    }
    ~ComPtr() { reset(); }

    ComPtr(ComPtr &&other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    ComPtr &operator=(ComPtr &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr &) = delete;
    ComPtr &operator=(const ComPtr &) = delete;

    T *get() const noexcept { return m_object; }
    T *operator->() const noexcept { return m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    // Hands the reference on, e.g. to the library as an out-parameter.
    T *detach() noexcept { return std::exchange(m_object, nullptr); }

    void reset() noexcept
    {
        if (T *object = std::exchange(m_object, nullptr))
            object->Release();
    }

    // Another interface of the same object; empty with the failure in
    // oResult when the object does not offer it.
    template<typename I>
    ComPtr<I> query(SevenZip::HRESULT &oResult) const noexcept
    {
        void *other = nullptr;
        oResult = m_object->QueryInterface(I::Iid, &other);
        return ComPtr<I>(oResult >= 0 ? static_cast<I *>(other) : nullptr);
    }

private:
    T *m_object = nullptr;
};
