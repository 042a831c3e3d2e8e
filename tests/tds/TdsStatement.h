#pragma once

#include <QHash>
#include <QStringList>

#include <optional>

// Recognises the two T_CLIENT statements the responder runs. Keywords and
// names match regardless of case and spacing, as they do on a server; each
// value is an @name bound by the call or a quoted literal.
class TdsStatement
{
public:
    enum class Kind { UpdateClient, SelectClient };

    // Nothing for any other text, or when an @name has no value.
    static std::optional<TdsStatement> recognise(const QString &text, const QHash<QString, QString> &parameters);

    Kind kind() const { return m_kind; }
    // The values in statement order: ip, client id and password for the
    // update; client id and password for the select.
    const QStringList &arguments() const { return m_arguments; }

private:
    TdsStatement(Kind kind, QStringList arguments);
    static std::optional<QStringList> resolve(const QStringList &tokens, const QHash<QString, QString> &parameters);

    Kind m_kind;
    QStringList m_arguments;
};
