#include "kv/kvFilePath.h"

#include "kv/kvLog.h"
#include "kv/kvSysRoot.h"

#include <cerrno>

namespace {

// Length of the root prefix when path lies under the root, else 0.
size_t rootPrefix(std::string_view path, const std::string& root)
{
    if (root.empty() || path.substr(0, root.size()) != root)
        return 0;
    if (path.size() == root.size() || path[root.size()] == '/')
        return root.size();
    return 0;
}

} // namespace

std::string kvFileHostPath(const char* path)
{
    if (!path)
        return {};
    return kvSysPath(path);
}

std::string_view kvFileSystemPath(std::string_view hostPath)
{
    size_t prefix = rootPrefix(hostPath, kvSysRoot());
    if (prefix == hostPath.size())
        return "/";
    return hostPath.substr(prefix);
}

bool kvFileJoin(std::string& out, std::initializer_list<std::string_view> parts, const char* caller)
{
    std::string joined;
    for (std::string_view part : parts)
        joined.append(part);
    std::string host = kvFileHostPath(joined.c_str());
    if (kvFileSystemPath(host).size() >= c_kvPathBufferSize) {
        kvLogError(kvLogGetLogger("comps.kv"), "%s: path too long (%zu bytes at most): %s", caller,
            c_kvPathBufferSize - 1, joined.c_str());
        errno = ENAMETOOLONG;
        return false;
    }
    out = std::move(host);
    return true;
}
