#include "tds/TdsBinding.h"

#include <QRegularExpression>

namespace {

QStringList declaredNames(const QString &declaration)
{
    static const QRegularExpression name(QStringLiteral(R"((@\w+)\s)"));
    QStringList names;
    QRegularExpressionMatchIterator matches = name.globalMatch(declaration);
    while (matches.hasNext())
        names.append(matches.next().captured(1));
    return names;
}

} // namespace

TdsBinding::TdsBinding(const QString &declaration, std::span<const TdsParameter> values)
{
    const QStringList names = declaredNames(declaration);
    qsizetype unnamed = 0;
    for (const TdsParameter &parameter : values) {
        m_values.append(parameter.value);
        // Only unnamed values use up declared names. When these run out, value() gives an empty
        // string and the parameter stays in m_values alone.
        const QString name = parameter.name.isEmpty() ? names.value(unnamed++) : parameter.name;
        if (!name.isEmpty())
            m_byName.insert(name, parameter.value);
    }
}
