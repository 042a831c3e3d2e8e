#pragma once

#include <QtGlobal>

#include <array>

// The TDS 7.4 wire values the responder reads and writes, named once so that
// no bare byte stands in the code.
namespace tds {

// Packet framing.
inline constexpr quint8 PacketSqlBatch = 0x01;
inline constexpr quint8 PacketRpc = 0x03;
inline constexpr quint8 PacketReply = 0x04;
inline constexpr quint8 PacketAttention = 0x06;
inline constexpr quint8 PacketLogin7 = 0x10;
inline constexpr quint8 PacketPrelogin = 0x12;
inline constexpr quint8 StatusEndOfMessage = 0x01;
inline constexpr qsizetype HeaderSize = 8;
// Every peer must accept 4096-byte packets before and after login, so the
// responder never negotiates anything else.
inline constexpr quint16 PacketSize = 4096;
inline constexpr quint16 ServerProcessId = 51;
// A client message larger than this is treated as malformed rather than
// buffered without end.
inline constexpr qsizetype MaxMessageSize = 16 * 1024 * 1024;

// PRELOGIN options.
inline constexpr quint8 PreloginVersion = 0x00;
inline constexpr quint8 PreloginEncryption = 0x01;
inline constexpr quint8 PreloginInstance = 0x02;
inline constexpr quint8 PreloginThreadId = 0x03;
inline constexpr quint8 PreloginMars = 0x04;
inline constexpr quint8 PreloginTerminator = 0xFF;
inline constexpr quint8 EncryptionNotSupported = 0x02;
inline constexpr quint8 MarsOff = 0x00;
inline constexpr quint8 InstanceValid = 0x00;

// LOGIN7 and LOGINACK.
inline constexpr quint8 PasswordMask = 0xA5;
inline constexpr quint8 InterfaceSql = 0x01;
inline constexpr quint32 TdsVersion74 = 0x74000004;
inline constexpr std::array<quint8, 4> ProgramVersion{16, 0, 0x07, 0xD0};

// Tokens.
inline constexpr quint8 TokenReturnStatus = 0x79;
inline constexpr quint8 TokenColumnMetadata = 0x81;
inline constexpr quint8 TokenError = 0xAA;
inline constexpr quint8 TokenReturnValue = 0xAC;
inline constexpr quint8 TokenLoginAck = 0xAD;
inline constexpr quint8 TokenRow = 0xD1;
inline constexpr quint8 TokenEnvChange = 0xE3;
inline constexpr quint8 TokenDone = 0xFD;
inline constexpr quint8 TokenDoneProc = 0xFE;
inline constexpr quint8 TokenDoneInProc = 0xFF;

// DONE status bits and current commands.
inline constexpr quint16 DoneFinal = 0x0000;
inline constexpr quint16 DoneMore = 0x0001;
inline constexpr quint16 DoneError = 0x0002;
inline constexpr quint16 DoneCount = 0x0010;
inline constexpr quint16 DoneAttention = 0x0020;
inline constexpr quint16 CommandNone = 0x0000;
inline constexpr quint16 CommandSelect = 0x00C1;
inline constexpr quint16 CommandUpdate = 0x00C5;
inline constexpr quint16 CommandExecute = 0x00E0;

// ENVCHANGE types.
inline constexpr quint8 EnvDatabase = 1;
inline constexpr quint8 EnvPacketSize = 4;
inline constexpr quint8 EnvCollation = 7;

// SQL_Latin1_General_CP1_CI_AS: LCID 0x0409, code page 1252, sort id 52.
inline constexpr std::array<quint8, 5> CollationCp1252{0x09, 0x04, 0xD0, 0x00, 0x34};

// Data types.
inline constexpr quint8 TypeIntN = 0x26;
inline constexpr quint8 TypeNText = 0x63;
inline constexpr quint8 TypeDateTimeN = 0x6F;
inline constexpr quint8 TypeBigVarChar = 0xA7;
inline constexpr quint8 TypeNVarChar = 0xE7;
inline constexpr quint16 NullShortLength = 0xFFFF;
inline constexpr quint32 NullLongLength = 0xFFFFFFFF;
// A (N)VARCHAR whose maximum length is this is (N)VARCHAR(MAX), sent in chunks.
inline constexpr quint16 MaxLengthChunked = 0xFFFF;
inline constexpr quint64 ChunkedNull = 0xFFFFFFFFFFFFFFFF;
inline constexpr qsizetype CollationSize = 5;
inline constexpr quint8 DateTimeSize = 8;
inline constexpr quint8 IntSize = 4;
inline constexpr quint16 ColumnNullable = 0x0001;
inline constexpr quint8 ParameterOutput = 0x01;

// RPC.
inline constexpr quint16 ProcedureById = 0xFFFF;
inline constexpr quint16 ProcCursorOpen = 2;
inline constexpr quint16 ProcExecuteSql = 10;
inline constexpr quint16 ProcPrepExec = 13;
inline constexpr quint16 ProcUnprepare = 15;

// Error numbers and classes a real server uses for the same situations.
inline constexpr qint32 ErrorInvalidObject = 208;
inline constexpr qint32 ErrorNoProcedure = 2812;
inline constexpr qint32 ErrorCannotOpenDatabase = 4060;
inline constexpr qint32 ErrorBadRpcStream = 8016;
inline constexpr qint32 ErrorLoginFailed = 18456;
inline constexpr qint32 ErrorRaised = 50000;
inline constexpr quint8 ClassDatabase = 11;
inline constexpr quint8 ClassLogin = 14;
inline constexpr quint8 ClassStatement = 16;

} // namespace tds
