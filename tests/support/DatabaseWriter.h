#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class FirebirdServer;

// A shop's till at work: one isql-fb committing small transactions without
// pause (40 sales in, some 60 updated, 20 taken back out) to the SALES table
// of a shop database of `rows` rows, for as long as it lives. What a failed
// statement printed is kept.
class DatabaseWriter
{
public:
    // Attached through the server, as the tills of a shop with one are.
    DatabaseWriter(const FirebirdServer &server, const QString &database, int rows);
    // Opening the file itself through the embedded engine, as a shop
    // program without a server does: the engine holds the file for this
    // process alone, so the till tells its commits as it makes them.
    DatabaseWriter(const QString &database, int rows);
    ~DatabaseWriter();
    DatabaseWriter(const DatabaseWriter &) = delete;
    DatabaseWriter &operator=(const DatabaseWriter &) = delete;

    // Transactions committed so far.
    qint64 committed() const;
    // Waits until `count` more transactions have been committed.
    bool waitForCommits(qint64 count, int timeoutMs = 30000) const;
    bool isRunning() const { return m_isql.state() == QProcess::Running; }
    // What isql-fb printed: empty while every statement succeeded.
    QString failures() const;
    void stop();

private:
    // isql-fb on `connection`: the prelude once, then the batch over and over.
    void start(const QString &connection, const QString &prelude, const QString &batch);
    QString output() const;

    // Null for the embedded engine.
    const FirebirdServer *m_server;
    QString m_database;
    QTemporaryDir m_work;
    QProcess m_isql;
};
