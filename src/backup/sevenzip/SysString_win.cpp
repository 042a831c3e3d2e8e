#include "backup/sevenzip/SysString.h"

// With <oleauto.h>: SysAllocStringLen, SysFreeString.
#include <windows.h>

#include <climits>
#include <type_traits>

// 7z.dll frees the strings it receives with OLE's SysFreeString, so they
// come from OLE's allocator (oleaut32): the same [UInt32 byte length]
// [UTF-16 units][0] as on Linux, but from OLE's own heap and cache.

namespace SysString {

static_assert(std::is_same_v<SevenZip::BSTR, ::BSTR>);

SevenZip::BSTR Alloc(QStringView text) noexcept
{
    // The length prefix counts bytes in 32 bits.
    if (text.size() > qsizetype{UINT_MAX / sizeof(OLECHAR)})
        return nullptr;
    return ::SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.utf16()), static_cast<UINT>(text.size()));
}

void Free(SevenZip::BSTR text) noexcept
{
    ::SysFreeString(text);
}

} // namespace SysString
