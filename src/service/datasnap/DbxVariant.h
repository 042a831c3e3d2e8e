#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// An OleVariant parameter travels as a stream (Data.DSUtil.pas). A data
// packet is a byte array: 03, an Int64 little-endian count, the bytes.
namespace DbxVariant {

inline constexpr int ByteArrayHeaderLength = 9;

QByteArray byteArrayHeader(std::int64_t count);
QByteArray fromByteArray(const QByteArray &bytes);
// The bytes of a byte-array variant; nullopt for Null, Empty and an empty
// byte array (which Delphi reads back as Null). Other variants throw.
std::optional<QByteArray> toByteArray(const QByteArray &stream);

} // namespace DbxVariant
