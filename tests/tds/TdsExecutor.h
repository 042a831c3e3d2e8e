#pragma once

#include "tds/TdsRpcRequest.h"

#include <QByteArray>

#include <optional>

class TdsBinding;
class TdsServerState;
class TdsTokenWriter;

// Answers the SQL batches and RPCs of one connection. sp_prepexec,
// sp_executesql and sp_unprepare run; every other procedure, server cursors
// included, is refused as unknown. FreeTDS prepares afresh for every
// execution, so no handle is ever executed again and none needs keeping.
class TdsExecutor
{
public:
    explicit TdsExecutor(TdsServerState &state);

    // The reply tokens; nothing when the message is malformed.
    std::optional<QByteArray> batch(const QByteArray &payload);
    std::optional<QByteArray> rpc(const QByteArray &payload);

private:
    void call(const TdsRpcRequest &request, TdsTokenWriter &out);
    void prepExec(const TdsRpcRequest &request, TdsTokenWriter &out);
    void executeSql(const TdsRpcRequest &request, TdsTokenWriter &out);
    void unprepare(const TdsRpcRequest &request, TdsTokenWriter &out);
    void refuse(const TdsRpcRequest &request, TdsTokenWriter &out);
    bool run(const TdsRpcRequest &request, const QString &statement, const TdsBinding &binding, TdsTokenWriter &out);
    void fail(qint32 number, const QString &message, TdsTokenWriter &out);
    void finish(bool succeeded, TdsTokenWriter &out);

    TdsServerState &m_state;
    qint32 m_nextHandle = 1;
};
