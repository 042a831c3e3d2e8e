#include "common/TPowerDes.h"

#include "common/DesCipher.h"
#include "common/Exception.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype BlockSize = 8;

// A shorter key is extended with zero bytes, a longer one cut after byte 8.
DesCipher cipherFor(const QByteArray &key)
{
    DesCipher::Key bytes{};
    for (qsizetype i = 0; i < key.size() && i < BlockSize; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(key.at(i));
    return DesCipher(bytes);
}

std::uint64_t readBlock(const QByteArray &data, qsizetype offset)
{
    std::uint64_t block = 0;
    for (qsizetype i = 0; i < BlockSize; ++i)
        block = (block << 8) | static_cast<std::uint8_t>(data.at(offset + i));
    return block;
}

// The reverse of readBlock(): the top byte goes out first.
void appendBlock(QByteArray &data, std::uint64_t block)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        data.append(static_cast<char>((block >> shift) & 0xFFU));
}

// Returns -1 for anything that is not a hex digit, which PowerDecry() turns into an exception.
int hexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

} // namespace

QByteArray TPowerDes::EncryStr(const QByteArray &AStr, const QByteArray &AKey) const
{
    // DecryStr() strips trailing zeros, so such a value would come back shorter than it went in.
    if (!AStr.isEmpty() && AStr.back() == '\0')
        throw Exception(u"错误：最后一个字符为空！"_s);

    const DesCipher cipher = cipherFor(AKey);
    QByteArray padded = AStr;
    // Only an incomplete block is filled up: 10 bytes become 16, while 8 stay 8 and an empty value
    // stays empty.
    while (padded.size() % BlockSize != 0)
        padded.append('\0');

    QByteArray result;
    result.reserve(padded.size());
    for (qsizetype offset = 0; offset < padded.size(); offset += BlockSize)
        appendBlock(result, cipher.encryptBlock(readBlock(padded, offset)));
    return result;
}

QByteArray TPowerDes::DecryStr(const QByteArray &AStr, const QByteArray &AKey) const
{
    const DesCipher cipher = cipherFor(AKey);
    // The division drops the remainder: of 20 bytes, two blocks are deciphered and the last 4
    // bytes are ignored.
    const qsizetype wholeBlocks = AStr.size() / BlockSize;

    QByteArray result;
    result.reserve(wholeBlocks * BlockSize);
    for (qsizetype block = 0; block < wholeBlocks; ++block)
        appendBlock(result, cipher.decryptBlock(readBlock(AStr, block * BlockSize)));
    // The length before padding is not stored, so zeros at the end are taken for padding.
    while (!result.isEmpty() && result.back() == '\0')
        result.chop(1);
    return result;
}

QByteArray TPowerDes::PowerEncry(const QByteArray &AStr, const QByteArray &AKey) const
{
    return EncryStr(AStr, AKey).toHex().toUpper();
}

QByteArray TPowerDes::PowerDecry(const QByteArray &AStrHex, const QByteArray &AKey) const
{
    QByteArray raw;
    raw.reserve(AStrHex.size() / 2);
    for (qsizetype i = 0; i + 1 < AStrHex.size(); i += 2) {
        const int high = hexDigitValue(AStrHex.at(i));
        const int low = hexDigitValue(AStrHex.at(i + 1));
        if (high < 0 || low < 0)
            throw Exception(u"错误：不是十六进制的字符串！"_s);
        raw.append(static_cast<char>(high * 16 + low));
    }
    return DecryStr(raw, AKey);
}
