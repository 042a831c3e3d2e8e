#include "support/DatabaseWriter.h"

#include "support/FirebirdServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <signal.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Each batch takes 40 numbers from the sequence for its new sales.
const QString Batch
    = QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER; DECLARE B INTEGER; BEGIN\n"
                     "  B = GEN_ID(TILL_SALE, 40);\n"
                     "  I = 0; WHILE (I < 40) DO BEGIN INSERT INTO SALES VALUES (:B + :I, 'till', :I); I = I + 1; END\n"
                     "  UPDATE SALES SET AMOUNT = AMOUNT + 1 WHERE ID BETWEEN MOD(:B, %1) AND MOD(:B, %1) + 60;\n"
                     "  DELETE FROM SALES WHERE ID BETWEEN :B AND :B + 19;\n"
                     "END^\n"
                     "COMMIT^\n");
// The embedded till's own report after each commit, read by committed().
const QString CommittedLine = QStringLiteral("SELECT 'committed ' || GEN_ID(TILL_SALE, 0) FROM RDB$DATABASE^\n");
const QString Sequence = QStringLiteral("CREATE SEQUENCE TILL_SALE;\nCOMMIT;\n"
                                        "ALTER SEQUENCE TILL_SALE RESTART WITH %1;\nCOMMIT;\n");
constexpr qint64 FirstSale = 10'000'000;
constexpr qint64 SalesPerBatch = 40;

} // namespace

DatabaseWriter::DatabaseWriter(const FirebirdServer &server, const QString &database, int rows)
    : m_server(&server)
    , m_database(database)
{
    m_server->isql(database, Sequence.arg(FirstSale));
    start(server.connection(database), QStringLiteral("SET TERM ^;\n"), Batch.arg(std::max(rows, 1)));
}

DatabaseWriter::DatabaseWriter(const QString &database, int rows)
    : m_server(nullptr)
    , m_database(database)
{
    start(database, QStringLiteral("SET HEADING OFF;\n") + Sequence.arg(FirstSale) + QStringLiteral("SET TERM ^;\n"),
          Batch.arg(std::max(rows, 1)) + CommittedLine);
}

void DatabaseWriter::start(const QString &connection, const QString &prelude, const QString &batch)
{
    const auto write = [this](const QString &name, const QString &script) {
        QFile file(m_work.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
            throw std::runtime_error("cannot write the till's " + name.toStdString());
        return file.fileName();
    };
    const QString preludeFile = write(QStringLiteral("prelude.sql"), prelude);
    const QString batchFile = write(QStringLiteral("batch.sql"), batch);
    // The batch over and over, as long as isql-fb reads; a group of its own
    // so that stop() ends the loop with it.
    m_isql.setProcessEnvironment(FirebirdServer::accountEnvironment());
    m_isql.setProcessChannelMode(QProcess::MergedChannels);
    m_isql.setStandardOutputFile(m_work.filePath(QStringLiteral("isql.out")));
    m_isql.setChildProcessModifier([] { ::setsid(); });
    m_isql.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("(cat \"$0\"; while cat \"$1\"; do :; done) | exec isql-fb -q \"$2\""), preludeFile,
                  batchFile, connection});
    if (!m_isql.waitForStarted() || !waitForCommits(1))
        throw std::runtime_error("the till did not start: " + failures().toStdString());
}

DatabaseWriter::~DatabaseWriter()
{
    // Runs before the members are destroyed, while m_work still holds the batch and the output
    // file.
    stop();
}

qint64 DatabaseWriter::committed() const
{
    static const QRegularExpression number(QStringLiteral("(-?\\d+)"));
    static const QRegularExpression reported(QStringLiteral("committed (\\d+)"));
    QString value;
    if (m_server) {
        value = m_server->isql(m_database, QStringLiteral("SELECT GEN_ID(TILL_SALE, 0) FROM RDB$DATABASE;\n"));
    } else {
        QRegularExpressionMatchIterator matches = reported.globalMatch(output());
        while (matches.hasNext()) {
            const QRegularExpressionMatch line = matches.next();
            value = line.captured(1);
        }
        if (value.isEmpty())
            return 0;
    }
    return (number.match(value).captured(1).toLongLong() - FirstSale) / SalesPerBatch;
}

bool DatabaseWriter::waitForCommits(qint64 count, int timeoutMs) const
{
    // Counted from the moment of the call: with 7 batches done and a count of 3, it waits for 10.
    const qint64 target = committed() + count;
    QElapsedTimer elapsed;
    elapsed.start();
    while (committed() < target) {
        // Checked only between queries, so a slow isql-fb run can stretch the wait beyond
        // timeoutMs.
        if (elapsed.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

QString DatabaseWriter::failures() const
{
    static const QRegularExpression reports(QStringLiteral("^committed \\d+ *$"), QRegularExpression::MultilineOption);
    return output().remove(reports).trimmed();
}

QString DatabaseWriter::output() const
{
    QFile output(m_work.filePath(QStringLiteral("isql.out")));
    return output.open(QIODevice::ReadOnly) ? QString::fromUtf8(output.readAll()) : QString();
}

void DatabaseWriter::stop()
{
    if (m_isql.state() == QProcess::NotRunning)
        return;
    ::kill(-static_cast<pid_t>(m_isql.processId()), SIGTERM);
    // The group gets ten seconds to end on SIGTERM before it is killed.
    if (!m_isql.waitForFinished(10000)) {
        ::kill(-static_cast<pid_t>(m_isql.processId()), SIGKILL);
        m_isql.waitForFinished();
    }
}
