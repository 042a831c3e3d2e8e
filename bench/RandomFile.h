#pragma once

#include <QString>

// A file of random bytes, which no compression and no page sharing makes
// smaller than it is.
void writeRandomFile(const QString &path, qint64 size);
