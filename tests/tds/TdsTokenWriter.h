/*
 * Appends reply tokens to one buffer, in the order of the calls. Nothing checks that order:
 * columns() needs as many column descriptions after it as it announced, and each row() needs one
 * value per column.
 */
#pragma once

#include "tds/TdsWriter.h"

#include <QDateTime>

// Builds the token stream of a reply.
class TdsTokenWriter
{
public:
    void loginAck();
    void environment(quint8 type, const QString &newValue);
    void collation();
    void error(qint32 number, quint8 severity, const QString &message);
    void done(quint8 token, quint16 status, quint16 command, quint64 count);
    void returnStatus(qint32 status);
    // An INT output parameter of the procedure just run.
    void returnValue(quint16 ordinal, const QString &name, qint32 value);

    void columns(quint16 count);
    void varcharColumn(const QString &name, quint16 maxLength);
    void dateTimeColumn(const QString &name);
    void row();
    // A null string goes out as NULL, an empty one as text of length 0.
    void varcharValue(const QString &value);
    void dateTimeValue(const QDateTime &value);

    const QByteArray &data() const { return m_out.data(); }

private:
    void withLength(quint8 token, const TdsWriter &body);
    void collationBytes(TdsWriter &out);

    TdsWriter m_out;
};
