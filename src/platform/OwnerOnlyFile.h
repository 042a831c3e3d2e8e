#pragma once

#include <QString>

// Files that hold a secret under a published key (the client's settings
// with the login's cipher text) are for their owner's eyes only.
namespace OwnerOnlyFile {

// Takes every right of the group and of others from an existing file;
// whether it had any. On Windows, where an access list and not a mode
// says who may read, the file is left as it is.
bool restrict(const QString &path);

} // namespace OwnerOnlyFile
