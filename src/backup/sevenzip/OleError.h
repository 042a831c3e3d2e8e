#pragma once

#include "backup/sevenzip/SevenZipTypes.h"

#include <QString>

// Failures of library calls reach the user as the system's text for the
// HRESULT, the way Delphi's SysErrorMessage words it on Windows.

// The text for code; "Unknown error 0x…" when the system has none.
QString SysErrorMessage(SevenZip::HRESULT code);

// The system's own text for code, without line breaks at the end; empty
// when it has none.
QString SystemErrorText(SevenZip::HRESULT code);

// Throws an Exception with SysErrorMessage(code) when code is a failure.
void OleCheck(SevenZip::HRESULT code);

// The calling thread's last system error as the library reports such
// errors (errno form on Linux, HRESULT_FROM_WIN32 on Windows); E_FAIL when
// there is none.
SevenZip::HRESULT LastErrorResult() noexcept;
