#pragma once

#include <cstdint>

// Facts of the DataSnap TCP/IP protocol ("DBX JSON") as Delphi XE2 to 11
// speak it, from Embarcadero's RTL sources (Data.DBXStream.pas,
// Data.DBXTransportFilter.pas, Data.DBXCommon.pas, Data.DSUtil.pas).
namespace DbxWire {

// Filter handshake: five query bytes from the client; a server without
// transport filters answers NoFilter followed by four zero bytes.
inline constexpr char FilterQuery = 0x05;
inline constexpr int FilterHeaderLength = 5;
inline constexpr char NoFilter = 0x06;
inline constexpr char FilteredFrame = 0x0D;
inline constexpr char PublicKeyFrame = 0x07;

// Row buffer field headers (TDBXRowBuffer).
inline constexpr std::uint8_t NullBit = 0x80;
inline constexpr std::uint8_t NullField = 0xC0;
inline constexpr std::uint8_t TinyBit = 0x20;
inline constexpr std::uint8_t BigBit = 0x10;
// With Tiny or Big: the sign of a number, or "more follows" for a string
// or a stream. Alone: a JSON value block with a 4-byte length.
inline constexpr std::uint8_t PositiveBit = 0x40;
inline constexpr std::uint8_t TinyLengthMask = 0x1F;
inline constexpr std::uint8_t CallbackField = 0x02;
inline constexpr std::uint8_t BlobHeaderField = 0x08;
// In a row string: every code unit from here on takes two bytes, big-endian.
inline constexpr std::uint8_t WideSwitch = 0xFF;

// The largest piece of a stream that fits a row; Delphi with its default
// 32 KB buffers puts 30 717 bytes of a first parameter inline.
inline constexpr int MaxInlineLength = 0xFFFF;
inline constexpr int DelphiInlineSegment = 30717;
// Width of the count in a chunk's data array, space-padded as Delphi writes it.
inline constexpr int ChunkCountWidth = 9;

// OleVariant streams (Data.DSUtil.pas).
inline constexpr char VariantEmpty = 0x01;
inline constexpr char VariantStreamed = 0x02;
inline constexpr char VariantByteArray = 0x03;

// Milliseconds between 0001-01-01 and 1970-01-01 are not needed: row
// timestamps count from 1970-01-01 00:00:00 on the sender's wall clock.
inline constexpr std::int64_t MillisecondsPerDay = 86'400'000;

inline constexpr const char *ServerMethodCommandType = "DataSnap.ServerMethod";
inline constexpr const char *ProductName = "DataSnap";
inline constexpr int ProtocolVersion = 2;

} // namespace DbxWire

// TDBXDataTypes codes of the parameter types the client exchanges.
enum class DbxDataType : int {
    Unknown = 0,
    AnsiString = 1,
    Blob = 3,
    Boolean = 4,
    Int16 = 5,
    Int32 = 6,
    Double = 7,
    DateTime = 11,
    Int64 = 18,
    TimeStamp = 24,
    WideString = 26,
    BinaryBlob = 33,
    Variant = 35,
};

// TDBXParameterDirections.
enum class DbxDirection : int { Unknown = 0, In = 1, Out = 2, InOut = 3, Return = 4 };
