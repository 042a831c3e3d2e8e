/*
 * Matches SQL text against two fixed shapes and returns the kind of statement with its argument
 * values. The shapes capture arguments as tokens, which resolve() turns into values in the order
 * of the text: IP, client id and password for the update, client id and password for the select.
 */
#include "tds/TdsStatement.h"

#include <QRegularExpression>

#include <utility>

namespace {

// Expands each ARG into a group that captures @name or a quoted literal, and anchors both ends so
// that any further SQL prevents a match; outer whitespace and one trailing semicolon are allowed.
QRegularExpression shape(const QString &pattern)
{
    const QString argument = QStringLiteral(R"((@\w+|'(?:[^']|'')*'))");
    return QRegularExpression(QStringLiteral(R"(^\s*)") + QString(pattern).replace(QStringLiteral("ARG"), argument)
                                  + QStringLiteral(R"(\s*;?\s*$)"),
                              QRegularExpression::CaseInsensitiveOption);
}

const QRegularExpression UpdateShape
    = shape(QStringLiteral(R"(update\s+T_CLIENT\s+set\s+F_IP\s*=\s*ARG\s*,\s*F_LastDateTime\s*=\s*GetDate\s*\(\s*\)\s*)"
                           R"(where\s+F_ClientID\s*=\s*ARG\s+and\s+F_Password\s*=\s*ARG)"));
const QRegularExpression SelectShape = shape(
    QStringLiteral(R"(select\s+\*\s+from\s+T_CLIENT\s+where\s+F_ClientID\s*=\s*ARG\s+and\s+F_Password\s*=\s*ARG)"));

} // namespace

TdsStatement::TdsStatement(Kind kind, QStringList arguments)
    : m_kind(kind)
    , m_arguments(std::move(arguments))
{
}

std::optional<TdsStatement> TdsStatement::recognise(const QString &text, const QHash<QString, QString> &parameters)
{
    for (const auto &[kind, pattern] :
         {std::pair(Kind::UpdateClient, &UpdateShape), std::pair(Kind::SelectClient, &SelectShape)}) {
        const QRegularExpressionMatch match = pattern->match(text);
        if (!match.hasMatch())
            continue;
        // Element 0 is the whole match, so the arguments start at 1.
        if (const auto arguments = resolve(match.capturedTexts().mid(1), parameters))
            return TdsStatement(kind, *arguments);
    }
    return std::nullopt;
}

std::optional<QStringList> TdsStatement::resolve(const QStringList &tokens, const QHash<QString, QString> &parameters)
{
    QStringList values;
    for (const QString &token : tokens) {
        if (token.startsWith(QLatin1Char('\''))) {
            // The outer quotes go first, then doubled ones are halved: 'it''s' becomes it's.
            values.append(token.mid(1, token.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")));
        } else if (parameters.contains(token)) {
            values.append(parameters.value(token));
        } else {
            // A name with no bound value leaves the statement unrecognised; the lookup is
            // case-sensitive, unlike the pattern.
            return std::nullopt;
        }
    }
    return values;
}
