#pragma once

#include <QDateTime>
#include <QString>

// Where an account's shop can be reached, as it last published it through
// the address service.
struct PublishedAddress
{
    // The publisher's address as the service saw it.
    QString address;
    // Whatever the shop appends to its address, typically ':' and the path
    // of its database.
    QString file;
    QDateTime publishedAt;
};
