// Internal: maps a system path into the system root unless it is there
// already, so callers that went through kvSysPath first are not mapped twice.
// FIXME: use the file functions' own path mapping once they have landed.
#pragma once

#include "kv/kvSysRoot.h"

#include <string>
#include <string_view>

inline std::string kvSysPathOnce(std::string_view path)
{
    std::string root = kvSysRoot();
    if (!root.empty() && path.substr(0, root.size()) == root &&
        (path.size() == root.size() || path[root.size()] == '/'))
        return std::string(path);
    return kvSysPath(path);
}
