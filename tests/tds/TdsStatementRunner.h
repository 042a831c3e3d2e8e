#pragma once

#include <QHash>
#include <QString>

class TdsServerState;
class TdsStatement;
class TdsTokenWriter;

// Runs one statement against the responder's table and writes its results,
// closed by a done token: DONEINPROC inside a procedure, DONE in a batch.
class TdsStatementRunner
{
public:
    TdsStatementRunner(TdsServerState &state, TdsTokenWriter &out, quint8 doneToken);

    // False when the client is to see an error.
    bool run(const QString &text, const QHash<QString, QString> &parameters);

private:
    void update(const TdsStatement &statement);
    void select(const TdsStatement &statement);
    void fail(qint32 number, const QString &message);
    quint16 more() const;

    TdsServerState &m_state;
    TdsTokenWriter &m_out;
    quint8 m_doneToken;
};
