#pragma once

#include "service/datasnap/DbxConnection.h"
#include "service/datasnap/DbxRow.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <variant>

class StreamSource;

// A server-method command on a DataSnap connection, as a DBX command: it
// is prepared once (the server returns a handle and the parameter list),
// then executed any number of times with parameters set by ordinal. Out
// and return values are read by ordinal after the call; streams longer
// than their first segment are pulled in full before the call returns.
// Closing sends command_close; the connection stays open.
class DbxCommand
{
public:
    DbxCommand(DbxConnection &connection, QString text);
    ~DbxCommand();
    DbxCommand(const DbxCommand &) = delete;
    DbxCommand &operator=(const DbxCommand &) = delete;

    const QString &text() const { return m_text; }
    bool isPrepared() const { return m_prepared.handle >= 0; }
    const std::vector<DbxConnection::Parameter> &parameters() const { return m_prepared.parameters; }
    void prepare();

    void setString(int ordinal, const QString &value);
    // The stream is read while the command executes; it must outlive that.
    void setStream(int ordinal, StreamSource &value);
    void execute();

    QString getString(int ordinal) const;
    std::int32_t getInt32(int ordinal) const;
    bool getBoolean(int ordinal) const;
    QDateTime getDateTime(int ordinal) const;
    // A data packet, or nullopt for a Null variant.
    std::optional<QByteArray> getVariant(int ordinal) const;

private:
    using InValue = std::variant<QString, StreamSource *>;

    QByteArray buildRow(StreamSource *&upload) const;
    void readRow(const QByteArray &row);
    const DbxField &output(int ordinal, DbxDataType expected) const;
    const DbxConnection::Parameter &parameter(int ordinal) const;

    DbxConnection &m_connection;
    QString m_text;
    DbxConnection::Prepared m_prepared;
    std::map<int, InValue> m_inputs;
    std::vector<DbxField> m_outputs;
};
