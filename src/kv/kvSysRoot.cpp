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
    return kvSysRoot() + std::string(path);
}
