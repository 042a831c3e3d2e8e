#pragma once

#include <QString>

// One RPC parameter: its name (often empty), and its value as text; numbers
// in decimal, SQL NULL as a null QString.
struct TdsParameter
{
    QString name;
    QString value;
};
