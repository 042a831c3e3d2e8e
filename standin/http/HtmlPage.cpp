/*
 * Wraps one text in a fixed page. answer() does not test whether XML can hold the text, so a
 * caller passing on foreign text asks canCarry() first.
 */
#include "http/HtmlPage.h"

#include <algorithm>

HttpResponse HtmlPage::answer(const QString &text)
{
    return HttpResponse::bytes("text/html; charset=utf-8",
                               "<html><body>" + text.toHtmlEscaped().toUtf8() + "</body></html>");
}

bool HtmlPage::canCarry(const QString &text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        const char16_t unit = c.unicode();
        const bool control = unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r';
        return control || unit == 0xFFFE || unit == 0xFFFF;
    });
}
