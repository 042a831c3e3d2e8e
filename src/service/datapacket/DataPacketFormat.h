#pragma once

#include <cstdint>

// Facts of the client-dataset data packet (the MIDAS binary form), from
// Embarcadero's midas sources dspickle.h / dspickle.cpp / dsinmem2.cpp and
// Datasnap.DSIntf.pas. All integers are little-endian, nothing is aligned.
namespace DataPacketFormat {

inline constexpr std::uint32_t Magic = 0xBDE01996;
inline constexpr std::uint32_t HeaderSize = 24;
inline constexpr std::uint16_t MaxVersion = 3;
// Metadata included, and the header's last field holds the first row's offset.
inline constexpr std::uint32_t MetadataIncluded = 0x1;
inline constexpr std::uint32_t ContainsMetadataLength = 0x2;
inline constexpr std::uint32_t XmlData = 0x8000;

// Type word: size in the low 16 bits, type code in bits 16-21, flags above.
inline constexpr std::uint32_t SizeMask = 0x0000FFFF;
inline constexpr std::uint32_t TypeMask = 0x003F0000;
inline constexpr int TypeShift = 16;
inline constexpr std::uint32_t Varying = 0x00400000;
inline constexpr std::uint32_t ArrayOf = 0x00800000;
inline constexpr std::uint32_t Pseudo = 0x01000000;
inline constexpr std::uint32_t IncludeInDelta = 0x80000000;

// Type codes (dsfld*).
enum TypeCode : int {
    TypeUnknown = 0,
    TypeInt = 1,
    TypeUInt = 2,
    TypeBool = 3,
    TypeFloat = 4,
    TypeBcd = 5,
    TypeDate = 6,
    TypeTime = 7,
    TypeTimeStamp = 8,
    TypeZString = 9,
    TypeUnicode = 10,
    TypeBytes = 11,
    TypeAdt = 12,
    TypeArray = 13,
    TypeEmbeddedTable = 14,
    TypeReference = 15,
    TypeSqlTimeStamp = 17,
    TypeFmtBcd = 18,
};
// Codes above TypeBytes make the writer raise the packet's major version to 2.
inline constexpr int LastVersion1Code = TypeBytes;

constexpr std::uint32_t typeWord(int code, int size, std::uint32_t flags = 0)
{
    return (static_cast<std::uint32_t>(code) << TypeShift) | static_cast<std::uint32_t>(size) | flags;
}

// Whatever its declared size, a BCD value takes the first 18 bytes of a TBcd.
inline constexpr int BcdWireLength = 18;
// 16-byte TSQLTimeStamp.
inline constexpr int SqlTimeStampLength = 16;

// Row state (DSAttr) and the two blank bits per field.
inline constexpr std::uint8_t RowUnmodified = 0x00;
inline constexpr std::uint8_t RowOriginal = 0x01;
inline constexpr std::uint8_t RowDeleted = 0x02;
inline constexpr std::uint8_t RowNew = 0x04;
inline constexpr std::uint8_t RowModified = 0x08;
inline constexpr std::uint8_t RowUnused = 0x20;
inline constexpr std::uint8_t BlankNull = 0x1;
inline constexpr std::uint8_t BlankNotChanged = 0x2;

// Milliseconds of a TIMESTAMP count so that 0001-01-01 00:00 is one day;
// 1970-01-01 is 719 163 days after 0000-12-31.
inline constexpr std::int64_t UnixEpochMilliseconds = 62'135'683'200'000;
// Julian day of 0000-12-31 (proleptic Gregorian): DATE 1 is 0001-01-01.
inline constexpr std::int64_t DateZeroJulianDay = 1'721'425;

inline constexpr const char *WidthProperty = "WIDTH";
inline constexpr const char *DecimalsProperty = "DECIMALS";
inline constexpr const char *SubtypeProperty = "SUBTYPE";
inline constexpr const char *DeltaProperty = "DATASET_DELTA";

} // namespace DataPacketFormat
