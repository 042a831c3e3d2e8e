#pragma once

#include "tds/TdsClientRow.h"

#include <QMutex>

#include <vector>

// The responder's T_CLIENT, in insertion order. Values compare exactly and
// case-sensitively, unlike a server's usual *_CI_AS collation, which would
// also ignore case and trailing spaces; NULL matches nothing.
class TdsClientTable
{
public:
    void add(const TdsClientRow &row);
    std::vector<TdsClientRow> rows() const;
    // Sets ip and lastDateTime on every matching row; returns how many.
    quint64 update(const QString &ip, const QString &clientId, const QString &password, const QDateTime &now);
    std::vector<TdsClientRow> select(const QString &clientId, const QString &password) const;

private:
    static bool matches(const TdsClientRow &row, const QString &clientId, const QString &password);

    mutable QMutex m_mutex;
    std::vector<TdsClientRow> m_rows;
};
