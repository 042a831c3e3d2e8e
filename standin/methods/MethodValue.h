#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

struct ReceivedUpload;

// A parameter value of a server method: none (null), Boolean, integer,
// string, date-time, the data packet an OleVariant carries, or an upload
// read as it arrived.
using MethodValue
    = std::variant<std::monostate, bool, std::int64_t, QString, QDateTime, QByteArray, std::shared_ptr<ReceivedUpload>>;
// One value per parameter, by ordinal.
using MethodValues = std::vector<MethodValue>;
