#pragma once

#include "http/HttpResponse.h"

#include <QString>

// The answer of one of the vendor's ASP pages: a single text as the body
// of an XHTML-like document. The client reads it as XML and takes the
// trimmed text of /html/body, so the text is escaped for XML and nothing
// else is put in the document.
class HtmlPage
{
public:
    static HttpResponse answer(const QString &text);

    // XML 1.0 cannot carry most C0 controls, U+FFFE or U+FFFF, not even
    // as character references, so such a text has no page to go in.
    static bool canCarry(const QString &text);
};
