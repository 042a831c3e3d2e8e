#include "tds/TdsTokenWriter.h"

#include "tds/TdsConstants.h"
#include "tds/TdsCp1252.h"

namespace {

// FreeTDS reports this as SQL_DBMS_NAME, and Qt picks its dialect by it
// (for one, it sends SET QUOTED_IDENTIFIER ON after connecting). The
// responder gives the name a real server gives so that the client under test
// behaves as it does in a shop.
const QString ProductName = QStringLiteral("Microsoft SQL Server");
const QString ServerName = QStringLiteral("tds-responder");
constexpr quint8 ErrorState = 1;
constexpr qint32 LineNumber = 1;
constexpr qint64 TicksPerSecond = 300;
constexpr qint64 MillisecondsPerSecond = 1000;
const QDate DateTimeEpoch(1900, 1, 1);

} // namespace

void TdsTokenWriter::withLength(quint8 token, const TdsWriter &body)
{
    m_out.u8(token);
    m_out.u16(static_cast<quint16>(body.data().size()));
    m_out.bytes(body.data());
}

void TdsTokenWriter::collationBytes(TdsWriter &out)
{
    for (const quint8 byte : tds::CollationCp1252)
        out.u8(byte);
}

void TdsTokenWriter::loginAck()
{
    TdsWriter body;
    body.u8(tds::InterfaceSql);
    body.u32BigEndian(tds::TdsVersion74);
    body.byteLengthUcs2(ProductName);
    for (const quint8 part : tds::ProgramVersion)
        body.u8(part);
    withLength(tds::TokenLoginAck, body);
}

void TdsTokenWriter::environment(quint8 type, const QString &newValue)
{
    TdsWriter body;
    body.u8(type);
    body.byteLengthUcs2(newValue);
    body.byteLengthUcs2(QString());
    withLength(tds::TokenEnvChange, body);
}

void TdsTokenWriter::collation()
{
    TdsWriter body;
    body.u8(tds::EnvCollation);
    body.u8(static_cast<quint8>(tds::CollationSize));
    collationBytes(body);
    body.u8(0); // no old collation
    withLength(tds::TokenEnvChange, body);
}

void TdsTokenWriter::error(qint32 number, quint8 severity, const QString &message)
{
    // The token's own length is 16 bits; a statement quoted in a message
    // must not overflow it.
    constexpr qsizetype longestMessage = 4000;
    TdsWriter body;
    body.u32(static_cast<quint32>(number));
    body.u8(ErrorState);
    body.u8(severity);
    body.shortLengthUcs2(message.left(longestMessage));
    body.byteLengthUcs2(ServerName);
    body.byteLengthUcs2(QString());
    body.u32(static_cast<quint32>(LineNumber));
    withLength(tds::TokenError, body);
}

void TdsTokenWriter::done(quint8 token, quint16 status, quint16 command, quint64 count)
{
    m_out.u8(token);
    m_out.u16(status);
    m_out.u16(command);
    m_out.u64(count);
}

void TdsTokenWriter::returnStatus(qint32 status)
{
    m_out.u8(tds::TokenReturnStatus);
    m_out.u32(static_cast<quint32>(status));
}

void TdsTokenWriter::returnValue(quint16 ordinal, const QString &name, qint32 value)
{
    m_out.u8(tds::TokenReturnValue);
    m_out.u16(ordinal);
    m_out.byteLengthUcs2(name);
    m_out.u8(tds::ParameterOutput);
    m_out.u32(0); // user type
    m_out.u16(tds::ColumnNullable);
    m_out.u8(tds::TypeIntN);
    m_out.u8(tds::IntSize);
    m_out.u8(tds::IntSize);
    m_out.u32(static_cast<quint32>(value));
}

void TdsTokenWriter::columns(quint16 count)
{
    m_out.u8(tds::TokenColumnMetadata);
    m_out.u16(count);
}

void TdsTokenWriter::varcharColumn(const QString &name, quint16 maxLength)
{
    m_out.u32(0); // user type
    m_out.u16(tds::ColumnNullable);
    m_out.u8(tds::TypeBigVarChar);
    m_out.u16(maxLength);
    collationBytes(m_out);
    m_out.byteLengthUcs2(name);
}

void TdsTokenWriter::dateTimeColumn(const QString &name)
{
    m_out.u32(0); // user type
    m_out.u16(tds::ColumnNullable);
    m_out.u8(tds::TypeDateTimeN);
    m_out.u8(tds::DateTimeSize);
    m_out.byteLengthUcs2(name);
}

void TdsTokenWriter::row()
{
    m_out.u8(tds::TokenRow);
}

void TdsTokenWriter::varcharValue(const QString &value)
{
    if (value.isNull()) {
        m_out.u16(tds::NullShortLength);
        return;
    }
    const QByteArray bytes = TdsCp1252::encode(value);
    m_out.u16(static_cast<quint16>(bytes.size()));
    m_out.bytes(bytes);
}

// DATETIME counts days from 1900-01-01 and 1/300 seconds from midnight, in
// the server's local time.
void TdsTokenWriter::dateTimeValue(const QDateTime &value)
{
    if (!value.isValid()) {
        m_out.u8(0);
        return;
    }
    const QDateTime local = value.toLocalTime();
    const qint64 ticks = local.time().msecsSinceStartOfDay() * TicksPerSecond / MillisecondsPerSecond;
    m_out.u8(tds::DateTimeSize);
    m_out.u32(static_cast<quint32>(DateTimeEpoch.daysTo(local.date())));
    m_out.u32(static_cast<quint32>(ticks));
}
