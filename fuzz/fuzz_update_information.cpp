// The update information file comes from the vendor's site, or from
// whoever answers in its place: whatever the bytes, reading it must end in
// a value the updater can trust or an Exception, never in a crash.
#include "common/Exception.h"

#include "app/update/UpdateInformation.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QUrl Where(QStringLiteral("http://update.example/zlkw/update.ini"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const UpdateInformation information = UpdateInformation::parse(bytes, Where);
        // What the updater relies on once parse has accepted the file.
        if (information.Size <= 0 || information.Size > UpdateInformation::MaxProgramSize
            || information.Sha256.size() != 32 || !information.File.isValid())
            std::abort();
        compareVersions(information.Version, QStringLiteral("3.0.0.18"));
    } catch (const Exception &) {
    }
    return 0;
}
