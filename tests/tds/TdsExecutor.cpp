/*
 * Turns the payload of a client message into the tokens of its reply. batch() takes SQL text and
 * rpc() a procedure call, which call() routes by procedure id; both return nullopt for a payload
 * that cannot be read. Requests are logged in the shared state before they are answered, and
 * TdsStatementRunner runs the SQL.
 */
#include "tds/TdsExecutor.h"

#include "tds/TdsBinding.h"
#include "tds/TdsConstants.h"
#include "tds/TdsReader.h"
#include "tds/TdsRpcReader.h"
#include "tds/TdsServerState.h"
#include "tds/TdsStatementRunner.h"
#include "tds/TdsTokenWriter.h"

#include <span>

namespace {

const QString Batch = QStringLiteral("batch");

// Where the parameters of each procedure the responder runs sit.
constexpr std::size_t PrepExecHandle = 0;
constexpr std::size_t PrepExecDeclaration = 1;
constexpr std::size_t PrepExecStatement = 2;
constexpr std::size_t PrepExecValues = 3;
// Here the statement comes before the declaration and there is no handle, so the values start one
// place earlier than above.
constexpr std::size_t ExecuteSqlStatement = 0;
constexpr std::size_t ExecuteSqlDeclaration = 1;
constexpr std::size_t ExecuteSqlValues = 2;
constexpr std::size_t CursorOpenStatement = 1;

// A call with too few parameters yields a null string instead of a read past the end.
QString valueAt(const TdsRpcRequest &request, std::size_t index)
{
    return index < request.parameters.size() ? request.parameters[index].value : QString();
}

// The span refers to the request's own parameters, so it must not outlive the request.
std::span<const TdsParameter> valuesFrom(const TdsRpcRequest &request, std::size_t first)
{
    const std::span<const TdsParameter> all(request.parameters);
    return first < all.size() ? all.subspan(first) : std::span<const TdsParameter>();
}

} // namespace

TdsExecutor::TdsExecutor(TdsServerState &state)
    : m_state(state)
{
}

std::optional<QByteArray> TdsExecutor::batch(const QByteArray &payload)
{
    TdsReader in(payload);
    in.skipAllHeaders();
    // A character takes two bytes, hence the halving. ok() is checked only after the reads, so it
    // covers the headers and the text together.
    const QString text = in.ucs2(in.remaining() / 2);
    if (!in.ok())
        return std::nullopt;
    m_state.log().addRequest(Batch, text, {});
    TdsTokenWriter out;
    // A batch carries no parameters and runs outside a procedure, so the bindings are empty and
    // the statements end in DONE.
    TdsStatementRunner(m_state, out, tds::TokenDone).run(text, {});
    return out.data();
}

std::optional<QByteArray> TdsExecutor::rpc(const QByteArray &payload)
{
    const std::optional<TdsRpcRequest> request = TdsRpcReader::read(payload);
    if (!request)
        return std::nullopt;
    TdsTokenWriter out;
    call(*request, out);
    return out.data();
}

void TdsExecutor::call(const TdsRpcRequest &request, TdsTokenWriter &out)
{
    // This comes before the routing, so no procedure runs with parameters that could not be
    // decoded. The refused call still appears in the log, without statement or values.
    if (request.unsupportedType != 0) {
        m_state.log().addRequest(request.procedure, QString(), {});
        fail(tds::ErrorBadRpcStream,
             QStringLiteral("The TDS responder cannot decode parameter type 0x%1.")
                 .arg(request.unsupportedType, 2, 16, QLatin1Char('0')),
             out);
        return;
    }
    switch (request.procedureId) {
    case tds::ProcPrepExec:
        return prepExec(request, out);
    case tds::ProcExecuteSql:
        return executeSql(request, out);
    case tds::ProcUnprepare:
        return unprepare(request, out);
    default:
        return refuse(request, out);
    }
}

// A successful reply holds the statement's results, the return status, the new handle and the
// closing DONEPROC, in that order. After a failure only the closing token follows, and no handle
// number is used up.
void TdsExecutor::prepExec(const TdsRpcRequest &request, TdsTokenWriter &out)
{
    const TdsBinding binding(valueAt(request, PrepExecDeclaration), valuesFrom(request, PrepExecValues));
    if (!run(request, valueAt(request, PrepExecStatement), binding, out))
        return finish(false, out);
    out.returnStatus(0);
    // The handle goes back as the output parameter at position 0. It is only a running number: the
    // statement is not kept under it.
    out.returnValue(PrepExecHandle, QString(), m_nextHandle++);
    finish(true, out);
}

void TdsExecutor::executeSql(const TdsRpcRequest &request, TdsTokenWriter &out)
{
    const TdsBinding binding(valueAt(request, ExecuteSqlDeclaration), valuesFrom(request, ExecuteSqlValues));
    const bool succeeded = run(request, valueAt(request, ExecuteSqlStatement), binding, out);
    if (succeeded)
        out.returnStatus(0);
    finish(succeeded, out);
}

// Succeeds for whatever handle the client names, since prepExec() keeps nothing that would have to
// be released.
void TdsExecutor::unprepare(const TdsRpcRequest &request, TdsTokenWriter &out)
{
    m_state.log().addRequest(request.procedure, QString(), {});
    out.returnStatus(0);
    finish(true, out);
}

// Server cursors are what a client falls back to for a scrollable result;
// refusing them, as a server lacking the procedure would, makes such a
// query fail visibly.
void TdsExecutor::refuse(const TdsRpcRequest &request, TdsTokenWriter &out)
{
    // For a cursor the SQL is logged too, so the log shows which query asked for one; other
    // refused procedures are logged with an empty statement.
    const QString statement
        = request.procedureId == tds::ProcCursorOpen ? valueAt(request, CursorOpenStatement) : QString();
    m_state.log().addRequest(request.procedure, statement, {});
    fail(tds::ErrorNoProcedure, QStringLiteral("Could not find stored procedure '%1'.").arg(request.procedure), out);
}

bool TdsExecutor::run(const TdsRpcRequest &request, const QString &statement, const TdsBinding &binding,
                      TdsTokenWriter &out)
{
    // The log gets the values in call order, including those without a name, while the runner
    // looks them up by name. Logging first keeps a failing statement in the log.
    m_state.log().addRequest(request.procedure, statement, binding.values());
    // Statements inside a procedure end in DONEINPROC, which leaves the closing DONEPROC to
    // finish().
    return TdsStatementRunner(m_state, out, tds::TokenDoneInProc).run(statement, binding.byName());
}

void TdsExecutor::fail(qint32 number, const QString &message, TdsTokenWriter &out)
{
    out.error(number, tds::ClassStatement, message);
    finish(false, out);
}

// Each path through call() gets here exactly once. The status lacks the "more" bit, which tells
// the client that the reply ends here, and without the count bit the zero is not a row count.
void TdsExecutor::finish(bool succeeded, TdsTokenWriter &out)
{
    out.done(tds::TokenDoneProc, succeeded ? tds::DoneFinal : tds::DoneError, tds::CommandExecute, 0);
}
