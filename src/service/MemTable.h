#pragma once

#include "service/datapacket/DataPacket.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>

// A table loaded from a data packet, as a client dataset holds it: fields
// are found by name without regard to case, 8-bit strings are read in the
// ANSI code page, and each value can be had in the forms callers use.
class MemTable
{
public:
    // An empty packet (a Null variant) gives a table without fields or rows.
    static MemTable fromPacket(const QByteArray &packet);

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    bool hasField(const QString &name) const;
    QStringList fieldNames() const;

    // Throws Exception "Field 'X' not found" for an unknown field.
    bool isNull(int row, const QString &field) const;
    QVariant value(int row, const QString &field) const;
    // As a string field gives it; empty for null.
    QString text(int row, const QString &field) const;
    // Scaled by 10 000 (a Delphi Currency), from BCD, float or integer fields.
    std::int64_t currency(int row, const QString &field) const;
    QDateTime dateTime(int row, const QString &field) const;

    const DataPacket &packet() const { return m_packet; }

private:
    std::size_t column(const QString &field) const;
    const FieldValue &cell(int row, const QString &field) const;

    DataPacket m_packet;
    // The rows a dataset shows: a delta shows all, a data packet hides
    // original, deleted and unused versions.
    std::vector<const PacketRow *> m_rows;
};
