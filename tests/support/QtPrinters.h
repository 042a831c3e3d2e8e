#pragma once

// Readable QString and QByteArray values in test failure messages. Forced
// into every test source by the build, so gtest finds them everywhere.
#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << "\" (hex " << bytes.toHex().toStdString() << ')';
}
