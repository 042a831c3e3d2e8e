#pragma once

#include "tds/TdsRpcRequest.h"

#include <QByteArray>

#include <optional>

class TdsReader;

// Decodes an RPC message: the procedure and its parameter values.
class TdsRpcReader
{
public:
    // Nothing when a length points past the end of the message.
    static std::optional<TdsRpcRequest> read(const QByteArray &payload);

private:
    static QString procedureName(quint16 id);
    static bool readParameter(TdsReader &in, TdsRpcRequest &request);
    static QString intN(TdsReader &in);
    static QString shortText(TdsReader &in, bool wide);
    static QString longText(TdsReader &in);
    static QString chunkedText(TdsReader &in, bool wide);
    static QString decode(const QByteArray &bytes, bool wide);
};
