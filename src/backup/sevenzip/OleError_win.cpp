#include "backup/sevenzip/OleError.h"

#include <windows.h>

#include <memory>

namespace {

struct LocalMemory
{
    void operator()(wchar_t *text) const noexcept { ::LocalFree(text); }
};

// A Win32 error in HRESULT form (0x8007xxxx), as the library and
// LastErrorResult give them, is looked up as the error itself: not every
// message table has the HRESULT forms.
DWORD MessageId(SevenZip::HRESULT code)
{
    if (FAILED(code) && HRESULT_FACILITY(code) == FACILITY_WIN32)
        return HRESULT_CODE(code);
    return static_cast<DWORD>(code);
}

} // namespace

// The system's message table, in the user's language, as Delphi's
// SysErrorMessage reads it.
QString SystemErrorText(SevenZip::HRESULT code)
{
    wchar_t *buffer = nullptr;
    const DWORD length
        = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, MessageId(code), 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalMemory> owner(buffer);
    QString text = QString::fromWCharArray(buffer, static_cast<qsizetype>(length));
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

SevenZip::HRESULT LastErrorResult() noexcept
{
    const DWORD error = ::GetLastError();
    if (error == ERROR_SUCCESS)
        return SevenZip::Result::Fail;
    return HRESULT_FROM_WIN32(error);
}
