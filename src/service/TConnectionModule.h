#pragma once

#include <QString>

#include <memory>

class AppMessageBox;
class DbxConnection;
class Exception;

// Owns the one connection to the backup service. The connection is
// short-lived: an action opens it (ReConnectDataBase, through the sign-in),
// makes its calls and closes it again; ServiceConnection() is empty
// whenever no connection is open.
class TConnectionModule
{
public:
    TConnectionModule(AppMessageBox &messages, QString programFile);
    ~TConnectionModule();

    // Connects at creation. A failed connect is reported by the module's
    // own error hook and does not leave the creation.
    void DataModuleCreate();
    // (Re)opens the connection to the address in zlkw.ini. An empty address
    // leaves it closed silently; an address without host or port shows a
    // message; connection errors throw with the client's texts.
    void ReConnectDataBase();

    DbxConnection *ServiceConnection() const { return m_connection.get(); }
    // Closes the connection and empties ServiceConnection().
    void CloseServiceConnection();

    // The application-wide error hook: one translated message per error;
    // for connection failures a question whose Yes re-resolves the host
    // database location and reconnects (without signing in). A failed
    // reconnect is translated again, until the user says No.
    void AppEventsException(const Exception &error);

private:
    AppMessageBox &m_messages;
    QString m_programFile;
    std::unique_ptr<DbxConnection> m_connection;
};
