#pragma once

#include <QString>
#include <QStringList>

// The parts of a file name split at its dots, last part first: item 0 is
// the extension, item 1 the name before it. The walk stops at the last
// path separator ('\' as the host system writes paths, or '/').
QStringList SplitFileName(const QString &path);
