#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The connection ended under a session: the peer closed it, it stayed
// idle too long, or the service is stopping. Not an Exception, so that no
// handler of a method's refusal can take it for one.
class ConnectionClosed : public std::exception
{
public:
    explicit ConnectionClosed(const QString &reason)
        : m_reason(reason.toUtf8())
    {
    }

    const char *what() const noexcept override { return m_reason.constData(); }

private:
    QByteArray m_reason;
};
