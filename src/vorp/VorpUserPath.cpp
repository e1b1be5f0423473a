#include "vorp/VorpUserPath.h"

#include "kv/kvFilePath.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include <utility>

VorpUserPath::VorpUserPath(std::string root)
    : m_root(std::move(root))
{
    if (m_root.empty() || m_root.back() != '/')
        m_root.push_back('/');
}

std::optional<std::string> VorpUserPath::toUser(const std::string& name) const
{
    if (name.size() > c_maxPath)
        return std::nullopt;
    std::string rest = name;
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    if (rest.compare(0, m_root.size(), m_root) == 0)
        rest.erase(0, m_root.size());
    std::string out = m_root;
    size_t at = 0;
    while (at <= rest.size()) {
        size_t end = rest.find('/', at);
        if (end == std::string::npos)
            end = rest.size();
        std::string part = rest.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        out += part;
        out.push_back('/');
    }
    if (out.size() > 1)
        out.pop_back();
    if (out.size() > c_maxPath || crossesLink(out))
        return std::nullopt;
    return out;
}

std::string VorpUserPath::fromUser(const std::string& path) const
{
    if (path.compare(0, m_root.size(), m_root) == 0)
        return path.substr(m_root.size());
    return path;
}

// A link on the way is followed only where it stays in the user area (the
// project folder is the active profile's, reached through a link beside
// it); one that leads out of the area, or nowhere, refuses the name.
bool VorpUserPath::crossesLink(const std::string& path) const
{
    const auto real = [](const std::string& systemPath) {
        char resolved[PATH_MAX];
        return ::realpath(kvFileHostPath(systemPath.c_str()).c_str(), resolved) ? std::string(resolved) : std::string();
    };
    std::string root;
    size_t at = m_root.size();
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string prefix = path.substr(0, end);
        struct stat st { };
        if (lstat(kvFileHostPath(prefix.c_str()).c_str(), &st) != 0)
            return false;
        if (S_ISLNK(st.st_mode)) {
            if (root.empty())
                root = real(m_root);
            const std::string target = real(prefix);
            if (root.empty() || target.empty() || (target != root && target.rfind(root + "/", 0) != 0))
                return true;
        }
        at = end + 1;
    }
    return false;
}
