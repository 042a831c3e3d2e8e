/*
 * Keeps the rows in one vector behind one mutex. Readers get copies, so a result stays unchanged
 * while another thread adds or updates rows. update() and select() choose their rows through the
 * same matches().
 */
#include "tds/TdsClientTable.h"

void TdsClientTable::add(const TdsClientRow &row)
{
    const QMutexLocker lock(&m_mutex);
    m_rows.push_back(row);
}

std::vector<TdsClientRow> TdsClientTable::rows() const
{
    const QMutexLocker lock(&m_mutex);
    return m_rows;
}

quint64 TdsClientTable::update(const QString &ip, const QString &clientId, const QString &password,
                               const QDateTime &now)
{
    const QMutexLocker lock(&m_mutex);
    // Counts matched rows, duplicates included, even where the new values equal the old ones.
    quint64 count = 0;
    for (TdsClientRow &row : m_rows) {
        if (matches(row, clientId, password)) {
            row.ip = ip;
            row.lastDateTime = now;
            ++count;
        }
    }
    return count;
}

std::vector<TdsClientRow> TdsClientTable::select(const QString &clientId, const QString &password) const
{
    const QMutexLocker lock(&m_mutex);
    std::vector<TdsClientRow> found;
    for (const TdsClientRow &row : m_rows) {
        if (matches(row, clientId, password))
            found.push_back(row);
    }
    return found;
}

// Takes no lock, since both callers already hold m_mutex. A NULL in either column rules the row
// out, whatever is asked for.
bool TdsClientTable::matches(const TdsClientRow &row, const QString &clientId, const QString &password)
{
    // QString() == QString("") holds, but NULL = '' does not in SQL.
    const auto equal = [](const QString &stored, const QString &wanted) {
        return !stored.isNull() && !wanted.isNull() && stored == wanted;
    };
    return equal(row.clientId, clientId) && equal(row.password, password);
}
