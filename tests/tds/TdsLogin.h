#pragma once

#include <QString>

// What a client sent in its LOGIN7 message, exactly as it arrived.
struct TdsLogin
{
    QString user;
    QString password;
    QString database;
    QString appName;
    QString hostName;
};
