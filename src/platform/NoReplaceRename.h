#pragma once

#include <QString>

// Gives a file its final name only where nothing of that name exists, in
// one step: not a file, not a directory, not a symbolic link (dangling or
// not), which is neither followed nor replaced. Never falls back to a copy.
namespace NoReplaceRename {

// An empty string when done, else why not.
QString rename(const QString &from, const QString &to);

} // namespace NoReplaceRename
