#include "tds/TdsLogin7Reader.h"

#include "tds/TdsConstants.h"
#include "tds/TdsReader.h"

namespace {

// Where the (offset, character count) pair of each variable field sits.
constexpr qsizetype HostNameField = 36;
constexpr qsizetype UserNameField = 40;
constexpr qsizetype PasswordField = 44;
constexpr qsizetype AppNameField = 48;
constexpr qsizetype DatabaseField = 68;
// The fixed part of a TDS 7.2+ LOGIN7, up to and including cbSSPILong.
constexpr qsizetype FixedPartSize = 94;
constexpr int NibbleBits = 4;

} // namespace

std::optional<TdsLogin> TdsLogin7Reader::read(const QByteArray &payload)
{
    if (payload.size() < FixedPartSize)
        return std::nullopt;
    TdsReader in(payload);
    TdsLogin login;
    login.hostName = text(in, HostNameField);
    login.user = text(in, UserNameField);
    login.password = password(in);
    login.appName = text(in, AppNameField);
    login.database = text(in, DatabaseField);
    if (!in.ok())
        return std::nullopt;
    return login;
}

QString TdsLogin7Reader::text(TdsReader &in, qsizetype field)
{
    in.seek(field);
    const quint16 offset = in.u16();
    const quint16 characters = in.u16();
    in.seek(offset);
    return in.ucs2(characters);
}

// The client swaps the nibbles of each byte and XORs it with 0xA5; undo both.
QString TdsLogin7Reader::password(TdsReader &in)
{
    in.seek(PasswordField);
    const quint16 offset = in.u16();
    const quint16 characters = in.u16();
    in.seek(offset);
    QByteArray bytes = in.bytes(characters * 2);
    for (char &byte : bytes) {
        const auto plain = static_cast<quint8>(static_cast<quint8>(byte) ^ tds::PasswordMask);
        byte = static_cast<char>((plain << NibbleBits) | (plain >> NibbleBits));
    }
    TdsReader decoded(bytes);
    return decoded.ucs2(characters);
}
