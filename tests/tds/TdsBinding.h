#pragma once

#include "tds/TdsParameter.h"

#include <QHash>
#include <QStringList>

#include <span>

// Pairs the values of a parameterised call with their @names: a value that
// came named keeps its name, the others take the names the declaration
// ("@P1 VARCHAR(12),@P2 INT") gives, in order.
class TdsBinding
{
public:
    TdsBinding(const QString &declaration, std::span<const TdsParameter> values);

    const QStringList &values() const { return m_values; }
    const QHash<QString, QString> &byName() const { return m_byName; }

private:
    QStringList m_values;
    QHash<QString, QString> m_byName;
};
