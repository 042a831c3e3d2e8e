#pragma once

#include <QByteArray>

// The vendor's string cipher: single DES in electronic-codebook mode with
// zero-byte padding, and an upper-case hexadecimal text form. The host
// system and the backup service use the very same cipher, so every detail
// (padding, stripping, hex form) is part of a stored or wire format.
class TPowerDes
{
public:
    // Refuses a value whose last byte is zero: padding could not be told apart.
    QByteArray EncryStr(const QByteArray &AStr, const QByteArray &AKey) const;
    // Ignores a trailing partial block and strips every trailing zero byte.
    QByteArray DecryStr(const QByteArray &AStr, const QByteArray &AKey) const;
    QByteArray PowerEncry(const QByteArray &AStr, const QByteArray &AKey) const;
    // Ignores an odd last character; any other non-hex character is refused.
    QByteArray PowerDecry(const QByteArray &AStrHex, const QByteArray &AKey) const;
};
