#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The parameters of a query string, read as the vendor's ASP pages read
// Request.QueryString: pairs split at '&' and at their first '=', '+' for
// a space as in HTML forms (so a plus must come as %2B), %XX escapes for
// UTF-8 bytes, names without regard to case. The first value of a repeated
// name counts.
class HttpQuery
{
public:
    // No value when an escape is not two hex digits or the bytes are not
    // UTF-8: the text meant cannot be known, so none is guessed.
    static std::optional<HttpQuery> parse(const QByteArray &query);

    // Empty when the query does not name it.
    QString value(const QString &name) const;

private:
    static std::optional<QString> decode(const QByteArray &encoded);

    // By case-folded name.
    QMap<QString, QString> m_values;
};
