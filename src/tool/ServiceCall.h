#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// `zlkw-tool call CLASS.METHOD ARGS…`: calls one server method of the
// backup service as the client would, and prints its out-parameters and
// result, one "name = value" line each. Methods other than CheckUser and
// GetCurDateTime are called after a sign-in with the stored login, as the
// client always signs in first. A data-packet argument is given as @FILE.
class ServiceCall
{
public:
    ServiceCall(QTextStream &out, QTextStream &err, QString programFile);

    // 0 done, 1 failed (the reason on the error stream), 2 bad arguments.
    int run(const QString &method, const QStringList &arguments, const QString &server);

private:
    QTextStream &m_out;
    QTextStream &m_err;
    QString m_programFile;
};
