#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Errors travel as exceptions that carry the text the user will eventually
// see; the application-wide error translation matches on that text, so the
// message is the one thing every error must get right.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A silent stop: the user has been told already, or needs no telling. Code
// that catches errors to report them lets this one pass unreported.
class AbortException final : public Exception
{
public:
    AbortException();
};
