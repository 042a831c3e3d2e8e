#include "methods/ProviderFields.h"

#include "common/AnsiCodePage.h"

#include "service/datapacket/DataPacketFormat.h"

#include <QDateTime>

using namespace DataPacketFormat;

namespace {

constexpr int LongestShortString = 254;

PacketProperty width(int value)
{
    return PacketProperty::int32(WidthProperty, value);
}

} // namespace

namespace ProviderFields {

PacketField text(const QByteArray &name, int size)
{
    const int prefix = size <= LongestShortString ? 1 : 2;
    return {name, typeWord(TypeZString, prefix, Varying), 0, {width(size)}};
}

PacketField bcd(const QByteArray &name, int precision, int places)
{
    return {
        name, typeWord(TypeBcd, BcdWireLength), 0, {width(precision), PacketProperty::int32(DecimalsProperty, places)}};
}

PacketField integer(const QByteArray &name)
{
    return {name, typeWord(TypeInt, 4), 0, {}};
}

PacketField timeStamp(const QByteArray &name)
{
    return {name, typeWord(TypeTimeStamp, 8), 0, {}};
}

PacketField floatingPoint(const QByteArray &name)
{
    return {name, typeWord(TypeFloat, 8), 0, {}};
}

QByteArray textValue(const QString &text, int size)
{
    QString kept = text;
    QByteArray bytes = AnsiCodePage::fromUnicode(kept);
    while (bytes.size() > size) {
        kept.chop(1);
        bytes = AnsiCodePage::fromUnicode(kept);
    }
    return bytes;
}

double timeStampValue(const QDateTime &wallClock)
{
    const std::int64_t days = QDate(1970, 1, 1).daysTo(wallClock.date());
    const std::int64_t milliseconds = days * 86'400'000 + wallClock.time().msecsSinceStartOfDay();
    return static_cast<double>(milliseconds + UnixEpochMilliseconds);
}

} // namespace ProviderFields
