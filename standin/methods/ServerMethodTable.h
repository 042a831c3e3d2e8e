#pragma once

#include "methods/ServerMethod.h"

#include <vector>

// The three server classes' six methods with the parameter lists the
// vendor's Delphi server publishes for them.
class ServerMethodTable
{
public:
    static const std::vector<ServerMethod> &methods();
    // "Class.Method" without regard to case, as DataSnap looks it up; nullptr if unknown.
    static const ServerMethod *find(const QString &name);
};
