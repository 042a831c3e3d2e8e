#pragma once

#include <QDateTime>
#include <QString>

// How the program writes a date and time for the user, and reads it back
// (the last upload's time is kept as the text the log shows).
namespace DateTimeText {

inline const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
inline const QString DateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString TimeFormat = QStringLiteral("HH:mm:ss");

inline QString dateTime(const QDateTime &value)
{
    return value.toString(DateTimeFormat);
}

inline QDateTime parseDateTime(const QString &text)
{
    return QDateTime::fromString(text, DateTimeFormat);
}

} // namespace DateTimeText
