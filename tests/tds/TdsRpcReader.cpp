/*
 * Turns an RPC payload into a procedure name and a list of parameter values as text. read() skips
 * the headers, takes the procedure by number or by name, then loops over readParameter(), which
 * picks a decoder by type. Bounds are left to the reader's sticky failure flag, tested in the loop
 * and once more at the end.
 */
#include "tds/TdsRpcReader.h"

#include "tds/TdsConstants.h"
#include "tds/TdsCp1252.h"
#include "tds/TdsReader.h"

#include <array>

namespace {

// The procedures a client may call by number instead of by name.
const std::array<QString, 16> ProcedureNames{
    QString(),
    QStringLiteral("sp_cursor"),
    QStringLiteral("sp_cursoropen"),
    QStringLiteral("sp_cursorprepare"),
    QStringLiteral("sp_cursorexecute"),
    QStringLiteral("sp_cursorprepexec"),
    QStringLiteral("sp_cursorunprepare"),
    QStringLiteral("sp_cursorfetch"),
    QStringLiteral("sp_cursoroption"),
    QStringLiteral("sp_cursorclose"),
    QStringLiteral("sp_executesql"),
    QStringLiteral("sp_prepare"),
    QStringLiteral("sp_execute"),
    QStringLiteral("sp_prepexec"),
    QStringLiteral("sp_prepexecrpc"),
    QStringLiteral("sp_unprepare"),
};

} // namespace

std::optional<TdsRpcRequest> TdsRpcReader::read(const QByteArray &payload)
{
    TdsReader in(payload);
    in.skipAllHeaders();
    TdsRpcRequest request;
    const quint16 nameLength = in.u16();
    // The length field doubles as a marker: one reserved value means that a two-byte procedure
    // number follows instead of a name.
    if (nameLength == tds::ProcedureById) {
        request.procedureId = in.u16();
        request.procedure = procedureName(request.procedureId);
    } else {
        request.procedure = in.ucs2(nameLength);
    }
    in.u16(); // option flags
    // Ends at the end of the message, on a failed read or at a type that cannot be decoded; the
    // last still returns a request, with the parameters read so far.
    while (in.ok() && in.remaining() > 0 && readParameter(in, request)) { }
    if (!in.ok())
        return std::nullopt;
    return request;
}

QString TdsRpcReader::procedureName(quint16 id)
{
    // 13 gives sp_prepexec; 0 and numbers from 16 up have no entry, so 40 becomes "procedure #40".
    if (id > 0 && id < ProcedureNames.size())
        return ProcedureNames[id];
    return QStringLiteral("procedure #%1").arg(id);
}

bool TdsRpcReader::readParameter(TdsReader &in, TdsRpcRequest &request)
{
    TdsParameter parameter;
    parameter.name = in.byteLengthUcs2();
    in.u8(); // status flags
    const quint8 type = in.u8();
    switch (type) {
    case tds::TypeIntN:
        parameter.value = intN(in);
        break;
    case tds::TypeBigVarChar:
        parameter.value = shortText(in, false);
        break;
    case tds::TypeNVarChar:
        parameter.value = shortText(in, true);
        break;
    case tds::TypeNText:
        parameter.value = longText(in);
        break;
    default:
        // Without knowing the type, the size of its value is unknown too, so nothing after it can
        // be located.
        request.unsupportedType = type;
        return false;
    }
    request.parameters.push_back(parameter);
    return true;
}

QString TdsRpcReader::intN(TdsReader &in)
{
    in.u8(); // maximum length
    // One length byte, then that many bytes. The value gets a reader of its own, whose size
    // selects the integer width; size 0 is NULL.
    TdsReader value(in.bytes(in.u8()));
    switch (value.remaining()) {
    case 0:
        return QString();
    // One byte is unsigned, so FF reads as 255, while the wider sizes are signed and FFFF reads as
    // -1.
    case 1:
        return QString::number(value.u8());
    case 2:
        return QString::number(static_cast<qint16>(value.u16()));
    case 4:
        return QString::number(static_cast<qint32>(value.u32()));
    case 8:
        return QString::number(static_cast<qint64>(value.u64()));
    default:
        in.fail();
        return QString();
    }
}

QString TdsRpcReader::shortText(TdsReader &in, bool wide)
{
    const quint16 maxLength = in.u16();
    in.skip(tds::CollationSize);
    // The chunked form has no two-byte length, so it must branch off before one is read.
    if (maxLength == tds::MaxLengthChunked)
        return chunkedText(in, wide);
    const quint16 length = in.u16();
    return length == tds::NullShortLength ? QString() : decode(in.bytes(length), wide);
}

QString TdsRpcReader::longText(TdsReader &in)
{
    in.u32(); // maximum length
    in.skip(tds::CollationSize);
    const quint32 length = in.u32();
    return length == tds::NullLongLength ? QString() : decode(in.bytes(length), true);
}

// (N)VARCHAR(MAX) comes as a total length, then chunks up to an empty one.
QString TdsRpcReader::chunkedText(TdsReader &in, bool wide)
{
    // The total is only compared with the NULL marker; the chunk lengths alone decide how much is
    // read.
    if (in.u64() == tds::ChunkedNull)
        return QString();
    QByteArray bytes;
    // A length read past the end gives 0 and fails the reader, so a missing final chunk ends the
    // loop and read() rejects the message.
    for (quint32 chunk = in.u32(); in.ok() && chunk > 0; chunk = in.u32())
        bytes.append(in.bytes(chunk));
    return decode(bytes, wide);
}

QString TdsRpcReader::decode(const QByteArray &bytes, bool wide)
{
    if (!wide)
        return TdsCp1252::decode(bytes);
    // An odd trailing byte is dropped: 5 bytes give 2 characters.
    TdsReader text(bytes);
    return text.ucs2(bytes.size() / 2);
}
