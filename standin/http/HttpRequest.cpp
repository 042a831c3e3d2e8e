#include "http/HttpRequest.h"

#include <QList>

namespace {

// tchar of RFC 9110 §5.6.2.
bool isToken(const QByteArray &text)
{
    static const QByteArray Punctuation = "!#$%&'*+-.^_`|~";
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric && !Punctuation.contains(c))
            return false;
    }
    return true;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Visible ASCII only: no spaces, controls or raw bytes above 0x7E in a
// target, no fragment, and '%' only as the start of an escape (RFC 3986
// §2.1), so that every reader of the target reads the same text in it.
bool isTarget(const QByteArray &text)
{
    if (!text.startsWith('/') || text.contains('#'))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte <= ' ' || byte >= 0x7F)
            return false;
        if (byte == '%' && !(i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])))
            return false;
    }
    return true;
}

} // namespace

std::optional<HttpRequest> HttpRequest::parseHead(const QByteArray &head)
{
    QList<QByteArray> lines = head.split('\n');
    // RFC 9112 §2.2 lets a recipient take a bare LF for the line end.
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine[0]) || !isTarget(requestLine[1])
        || (requestLine[2] != "HTTP/1.1" && requestLine[2] != "HTTP/1.0"))
        return std::nullopt;

    HttpRequest request;
    request.method = requestLine[0];
    const QByteArray &target = requestLine[1];
    const qsizetype question = target.indexOf('?');
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
    for (const QByteArray &line : std::as_const(lines)) {
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // A leading space would be the obsolete line folding (§5.2), which
        // a server must reject; a control character smuggles line ends.
        if (colon <= 0 || !isToken(line.left(colon)))
            return std::nullopt;
        const QByteArray value = line.mid(colon + 1).trimmed();
        for (const char c : value) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < ' ' && byte != '\t') || byte == 0x7F)
                return std::nullopt;
        }
        const QByteArray name = line.left(colon).toLower();
        QByteArray &stored = request.fields[name];
        stored = stored.isEmpty() ? value : QByteArray(stored + ", " + value);
    }
    return request;
}
