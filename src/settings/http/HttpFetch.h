#pragma once

#include "common/Exception.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>

#include <chrono>
#include <functional>

class HttpReceiver;

// Why a fetch failed, for callers that tell the user more than "it failed".
class HttpFetchError : public Exception
{
public:
    enum class Kind {
        // No answer at all: refused, unknown host, silent or out of time
        // before any header.
        Unreachable,
        // The site answered and then broke off, went silent mid-answer, or
        // did not finish in time.
        Lost,
        // The site has no such file (404, 410).
        NotFound,
        // Any other refusal: another status, a bad address.
        Refused,
        // The answer was larger than the caller expects any to be.
        TooLarge,
    };

    HttpFetchError(Kind aKind, const QString &aMessage);
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// The secure connection of an https address could not be set up (an
// Unreachable failure): the site offers only protocol versions this
// Windows lacks (Windows 7's stops at TLS 1.2), or a certificate it does
// not trust. Its message is the one to show the shop's owner.
class HttpSecureConnectionError final : public HttpFetchError
{
public:
    // aCertificateProblem: what was wrong with the certificate; empty when
    // the certificate was never in question.
    HttpSecureConnectionError(const QString &aHost, const QString &aCertificateProblem);
};

// The HTTP client of the vendor's hidden download forms: a GET with the
// headers the original program sent, direct (never through a proxy),
// cookies kept for the object's life, redirects followed only to the same
// scheme, host and port.
//
// While it waits the calling thread runs a local event loop without user
// input: the window keeps painting and timers keep firing, but no click can
// start a second request in the middle of the first. A long download whose
// caller has put away what a click could start may take user input as well
// (allowingUserInput). Use it from the thread that made it.
class HttpFetch
{
public:
    // aSilence: how long the site may stay silent (while connecting or
    // between two pieces of the answer); aDeadline: how long a request may
    // take in all. Either abandons the request.
    HttpFetch(std::chrono::milliseconds aSilence, std::chrono::milliseconds aDeadline);

    // The waits of this object let clicks and keys through.
    HttpFetch &allowingUserInput();

    // Takes the body piece by piece as it arrives; may throw Exception.
    using Sink = std::function<void(const QByteArray &piece)>;

    // The body of a 2xx answer to a GET of anUrl (http or https). An answer
    // of more than aMaxBytes is broken off as soon as it shows, by its
    // announced length or by what has arrived. Throws HttpFetchError with
    // the technical reason otherwise.
    QByteArray get(const QString &anUrl, qint64 aMaxBytes);
    // The same, the body handed to aSink as it arrives rather than kept:
    // for files too large to hold in memory. The sink may have had part of
    // a body when this throws. An Exception from the sink breaks the
    // transfer off and comes out of here.
    void get(const QString &anUrl, qint64 aMaxBytes, const Sink &aSink);

    // Stores aBody as aFileName, creating or replacing it, through a
    // temporary file beside it, so a failed write never leaves a damaged
    // file behind. Throws Exception when the file cannot be written.
    static void save(const QString &aFileName, const QByteArray &aBody);
    // Waits, keeping events other than user input flowing.
    static void pause(std::chrono::milliseconds aDelay);
    // get() into a temporary file beside aFileName as the body arrives,
    // which then replaces aFileName, with the pause the original program
    // made before and after writing the file. Throws HttpFetchError, or
    // Exception when the file cannot be written; aFileName is then as it was.
    void download(const QString &anUrl, const QString &aFileName, qint64 aMaxBytes);

    // The original program pauses this long before and after writing the file.
    static constexpr std::chrono::milliseconds SettleDelay{300};

    static constexpr int MaxRedirects = 5;

    // What a file may be larger than expected and still be fetched whole:
    // a file that is merely different then fails its own check (size,
    // SHA-256) with that check's message, and what it takes stays bounded.
    static constexpr qint64 SizeMargin = 1024 * 1024;

private:
    // Why a request that did not finish was broken off.
    HttpFetchError brokenOff(const HttpReceiver &aReceived, const QString &anUrl, qint64 aMaxBytes) const;

    std::chrono::milliseconds m_silence;
    std::chrono::milliseconds m_deadline;
    bool m_userInput = false;
    QNetworkAccessManager m_http;
};
