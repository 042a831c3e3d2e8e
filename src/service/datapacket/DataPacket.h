#pragma once

#include "service/datapacket/Bcd.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

// A property of a field or of the dataset, kept in its wire form: the
// value bytes are exactly what follows the type word (length prefix or
// element count included), so unknown properties pass through unchanged.
struct PacketProperty
{
    QByteArray name;
    std::uint32_t typeWord = 0;
    QByteArray value;

    static PacketProperty uint16(const QByteArray &name, std::uint16_t value);
    static PacketProperty int32(const QByteArray &name, std::int32_t value);
    static PacketProperty uint32(const QByteArray &name, std::uint32_t value);
    // A ZSTRING property with its terminating NUL counted, as midas writes SUBTYPE.
    static PacketProperty text(const QByteArray &name, const QByteArray &value);

    // The value of a fixed integer property, or fallback.
    std::int64_t integer(std::int64_t fallback) const;
};

struct PacketField
{
    QByteArray name;
    std::uint32_t typeWord = 0;
    std::uint16_t attributes = 0;
    std::vector<PacketProperty> properties;

    int typeCode() const;
    int size() const;
    bool isVarying() const;
    const PacketProperty *property(const QByteArray &name) const;
};

namespace PacketValue {

struct Null
{
    friend bool operator==(const Null &, const Null &) = default;
};
struct NotChanged
{
    friend bool operator==(const NotChanged &, const NotChanged &) = default;
};
struct SqlTimeStamp
{
    std::int16_t year = 0;
    std::uint16_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::uint32_t fraction = 0; // milliseconds
    friend bool operator==(const SqlTimeStamp &, const SqlTimeStamp &) = default;
};
// The length of a blob whose bytes are not in memory; a writer leaves a
// gap for them (an upload streams the archive into that gap).
struct ExternalBlob
{
    std::int64_t length = 0;
    friend bool operator==(const ExternalBlob &, const ExternalBlob &) = default;
};

} // namespace PacketValue

// INT, UINT, BOOL, DATE and TIME as integers; FLOATIEEE and TIMESTAMP as
// doubles; ZSTRING and BYTES as raw bytes; UNICODE as text.
using FieldValue = std::variant<PacketValue::Null, PacketValue::NotChanged, std::int64_t, double, Bcd,
                                PacketValue::SqlTimeStamp, QByteArray, QString, PacketValue::ExternalBlob>;

struct PacketRow
{
    std::uint8_t status = 0;
    std::vector<FieldValue> values;
};

struct DataPacket
{
    std::vector<PacketField> fields;
    std::vector<PacketProperty> properties;
    std::vector<PacketRow> rows;

    bool isDelta() const;
};
