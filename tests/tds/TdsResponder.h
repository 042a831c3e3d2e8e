#pragma once

#include "tds/TdsClientRow.h"
#include "tds/TdsLogin.h"
#include "tds/TdsStall.h"

#include <QStringList>
#include <QThread>

#include <memory>
#include <vector>

class TdsListener;
class TdsServerState;

// A TDS 7.4 peer on 127.0.0.1 for tests of the client's database access
// through the real QODBC, unixODBC and FreeTDS stack. It is not a database:
// it accepts one user, password and database, keeps an in-memory T_CLIENT
// table and runs exactly the client's update and select on it, answering
// anything else with an error. It serves on a thread of its own, so a client
// blocked in an ODBC call on the test's thread is answered all the same;
// every member may be called from any thread.
class TdsResponder
{
public:
    using ClientRow = TdsClientRow;
    using Login = TdsLogin;

    // Throws std::runtime_error when it cannot listen.
    TdsResponder(QString user, QString password, QString database);
    ~TdsResponder();
    TdsResponder(const TdsResponder &) = delete;
    TdsResponder &operator=(const TdsResponder &) = delete;

    quint16 port() const { return m_port; }

    void addClient(const ClientRow &row);
    // The update stamps rows with the responder's clock to the millisecond;
    // the select returns them at DATETIME's 1/300 s.
    std::vector<ClientRow> clients() const;

    // The next statement the responder recognises fails with error 50000,
    // class 16, and this message instead of running.
    void failNextStatement(const QString &message);
    // Connections that reach the stall point from now on stop being
    // answered, as by a server that hangs there.
    void setStall(TdsStall stall);

    // Every LOGIN7 received, accepted or not, with its fields as they
    // arrived (a trailing NUL included).
    std::vector<Login> logins() const;
    // One entry per SQL batch or RPC, in arrival order; equal indexes belong
    // to the same request. The procedure is "batch" for a SQL batch, else
    // the RPC's name, such as "sp_prepexec". The statement is the SQL text
    // (empty where the call has none, such as sp_unprepare), and the
    // parameters are the values bound to its @P1..@Pn.
    QStringList procedures() const;
    QStringList statements() const;
    std::vector<QStringList> parameters() const;

private:
    std::unique_ptr<TdsServerState> m_state;
    QThread m_thread;
    TdsListener *m_listener;
    quint16 m_port = 0;
};
