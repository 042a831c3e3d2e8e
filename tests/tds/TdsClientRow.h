#pragma once

#include <QDateTime>
#include <QString>

// One row of the responder's T_CLIENT table; a null QString or an invalid
// QDateTime is SQL NULL.
struct TdsClientRow
{
    QString clientId;
    QString password;
    QString ip;
    QDateTime lastDateTime;
};
