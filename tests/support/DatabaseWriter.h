#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class FirebirdServer;

// A shop's till at work: one isql-fb attached through the server, committing
// small transactions without pause (40 sales in, some 60 updated, 20 taken
// back out) to the SALES table of a shop database of `rows` rows, for as
// long as it lives. What a failed statement printed is kept.
class DatabaseWriter
{
public:
    DatabaseWriter(const FirebirdServer &server, const QString &database, int rows);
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
    const FirebirdServer &m_server;
    QString m_database;
    QTemporaryDir m_work;
    QProcess m_isql;
};
