#pragma once

#include "tds/TdsLogin.h"

#include <QByteArray>

#include <optional>

class TdsReader;

// Decodes the fields of a LOGIN7 message the responder cares about.
class TdsLogin7Reader
{
public:
    // Nothing when a field points outside the message.
    static std::optional<TdsLogin> read(const QByteArray &payload);

private:
    static QString text(TdsReader &in, qsizetype field);
    static QString password(TdsReader &in);
};
