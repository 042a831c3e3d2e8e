/*
 * Answers one SQL statement with the tokens the client reads back. The text is recognised first,
 * then a pending failure is taken from the server state, and only after both checks is the table
 * read or changed. An error therefore leaves the table as it was. Whichever way run() goes, it
 * writes one done token, whose flags tell the client whether it follows a count or an error.
 */
#include "tds/TdsStatementRunner.h"

#include "tds/TdsConstants.h"
#include "tds/TdsServerState.h"
#include "tds/TdsStatement.h"
#include "tds/TdsTokenWriter.h"

namespace {

constexpr quint16 VarcharLength = 50;
constexpr quint16 ClientColumnCount = 4;

} // namespace

TdsStatementRunner::TdsStatementRunner(TdsServerState &state, TdsTokenWriter &out, quint8 doneToken)
    : m_state(state)
    , m_out(out)
    , m_doneToken(doneToken)
{
}

bool TdsStatementRunner::run(const QString &text, const QHash<QString, QString> &parameters)
{
    const std::optional<TdsStatement> statement = TdsStatement::recognise(text, parameters);
    if (!statement) {
        fail(tds::ErrorInvalidObject,
             QStringLiteral("Invalid object name: the TDS responder does not know the statement \"%1\".").arg(text));
        return false;
    }
    // Unrecognised text has returned by now, so it does not use up a pending failure; that stays
    // for the next recognised statement.
    if (const std::optional<QString> failure = m_state.takeFailure()) {
        fail(tds::ErrorRaised, *failure);
        return false;
    }
    if (statement->kind() == TdsStatement::Kind::UpdateClient)
        update(*statement);
    else
        select(*statement);
    return true;
}

void TdsStatementRunner::update(const TdsStatement &statement)
{
    const QStringList &arguments = statement.arguments();
    // This process's clock plays the part of GetDate(), which is why the statement supplies three
    // values for four fields.
    const quint64 count
        = m_state.table().update(arguments.at(0), arguments.at(1), arguments.at(2), QDateTime::currentDateTime());
    m_out.done(m_doneToken, more() | tds::DoneCount, tds::CommandUpdate, count);
}

void TdsStatementRunner::select(const TdsStatement &statement)
{
    const std::vector<TdsClientRow> rows
        = m_state.table().select(statement.arguments().at(0), statement.arguments().at(1));
    // A row carries no names, so the values below must keep the number and order of these columns.
    // With no matching row the columns still go out, followed by a count of 0.
    m_out.columns(ClientColumnCount);
    m_out.varcharColumn(QStringLiteral("F_ClientID"), VarcharLength);
    m_out.varcharColumn(QStringLiteral("F_Password"), VarcharLength);
    m_out.varcharColumn(QStringLiteral("F_IP"), VarcharLength);
    m_out.dateTimeColumn(QStringLiteral("F_LastDateTime"));
    for (const TdsClientRow &row : rows) {
        m_out.row();
        m_out.varcharValue(row.clientId);
        m_out.varcharValue(row.password);
        m_out.varcharValue(row.ip);
        m_out.dateTimeValue(row.lastDateTime);
    }
    m_out.done(m_doneToken, more() | tds::DoneCount, tds::CommandSelect, rows.size());
}

void TdsStatementRunner::fail(qint32 number, const QString &message)
{
    m_out.error(number, tds::ClassStatement, message);
    m_out.done(m_doneToken, more() | tds::DoneError, tds::CommandNone, 0);
}

// Inside a procedure more tokens follow the statement's own done.
quint16 TdsStatementRunner::more() const
{
    return m_doneToken == tds::TokenDoneInProc ? tds::DoneMore : tds::DoneFinal;
}
