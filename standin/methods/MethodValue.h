#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

// A parameter value of a server method: none (null), Boolean, integer,
// string, date-time, or the data packet an OleVariant carries.
using MethodValue = std::variant<std::monostate, bool, std::int64_t, QString, QDateTime, QByteArray>;
// One value per parameter, by ordinal.
using MethodValues = std::vector<MethodValue>;
