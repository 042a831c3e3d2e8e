// A request head is the first thing any host on the network can send the
// backup service's web side: whatever the bytes, parsing must end in a
// request or none, never in a crash, and an accepted request keeps the
// promises its readers rely on.
#include "http/HttpRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray head(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<HttpRequest> request = HttpRequest::parseHead(head);
    if (!request)
        return 0;
    // Only origin-form targets, and field names as their readers look
    // them up.
    if (request->method.isEmpty() || !request->path.startsWith('/'))
        std::abort();
    for (auto field = request->fields.cbegin(); field != request->fields.cend(); ++field) {
        if (field.key() != field.key().toLower())
            std::abort();
    }
    return 0;
}
