#include "backup/sevenzip/OleError.h"

#include <cerrno>

namespace {

// Windows' message table texts (FormatMessage, FORMAT_MESSAGE_FROM_SYSTEM)
// for the codes 7z.so and this binding return. COM's own codes have no
// final full stop; the texts of Win32 errors (0x8007xxxx) have one.
struct KnownCode
{
    std::uint32_t code;
    const char16_t *text;
};

constexpr KnownCode KnownCodes[] = {
    {0x80004001u, u"Not implemented"},
    {0x80004002u, u"No such interface supported"},
    {0x80004003u, u"Invalid pointer"},
    {0x80004004u, u"Operation aborted"},
    {0x80004005u, u"Unspecified error"},
    {0x8000FFFFu, u"Catastrophic failure"},
    {0x80030001u, u"Unable to perform requested operation."},
    {0x80040111u, u"ClassFactory cannot supply requested class"},
    {0x8007000Eu, u"Not enough memory resources are available to complete this operation."},
    {0x80070057u, u"The parameter is incorrect."},
    {0x80070083u, u"An attempt was made to move the file pointer before the beginning of the file."},
};

} // namespace

QString SystemErrorText(SevenZip::HRESULT code)
{
    const auto value = static_cast<std::uint32_t>(code);
    for (const KnownCode &known : KnownCodes) {
        if (known.code == value)
            return QString::fromUtf16(known.text);
    }
    if ((value & 0xFFFF0000u) == SevenZip::Result::ErrnoFacility)
        return qt_error_string(static_cast<int>(value & 0xFFFFu));
    return {};
}

SevenZip::HRESULT LastErrorResult() noexcept
{
    const int error = errno;
    if (error == 0)
        return SevenZip::Result::Fail;
    return static_cast<SevenZip::HRESULT>(SevenZip::Result::ErrnoFacility
                                          | (static_cast<std::uint32_t>(error) & 0xFFFFu));
}
