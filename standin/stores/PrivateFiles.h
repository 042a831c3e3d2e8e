#pragma once

#include <QString>

// The service's data (password digests, published addresses, the shops'
// archives) is for the account that runs it: folders 0700, files 0600,
// whatever the umask says.
namespace PrivateFiles {

// Creates the folder and any missing parents; the folder itself ends up
// 0700 whether it was made now or before. False when it cannot be.
bool makeDirectory(const QString &path);
// Creates the file empty when it does not exist yet, and makes it 0600.
bool makeFile(const QString &path);

} // namespace PrivateFiles
