#pragma once

#include "common/Exception.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// The whole of a file named on the command line; Exception when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"") + path + QStringLiteral("\". ") + file.errorString());
    return file.readAll();
}
