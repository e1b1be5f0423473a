#include "kv/kvSysRoot.h"

#include <cstdlib>

std::string kvSysRoot()
{
    const char* root = std::getenv("P7_SYSROOT");
    if (!root || !*root)
        return {};
    std::string r(root);
    while (r.size() > 1 && r.back() == '/')
        r.pop_back();
    if (r == "/")
        return {};
    return r;
}

bool kvSysRootActive()
{
    return !kvSysRoot().empty();
}

std::string kvSysPath(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return std::string(path);
    const std::string root = kvSysRoot();
    // Mapping twice must be harmless: a directory that went through here once
    // is often joined with names and handed on to code that maps again.
    if (!root.empty() && path.size() >= root.size() && path.compare(0, root.size(), root) == 0
        && (path.size() == root.size() || path[root.size()] == '/'))
        return std::string(path);
    return root + std::string(path);
}
