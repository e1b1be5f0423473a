#include "imx/IMXTreeRemover.h"

#include "kv/KvUniqueFd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Empties the directory open at dirFd; the count of entries removed.
int emptyDirectory(int dirFd, int depth)
{
    if (depth > IMXTreeRemover::c_maxDepth)
        return 0;
    int listFd = dup(dirFd);
    if (listFd < 0)
        return 0;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return 0;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    closedir(dir);

    int removed = 0;
    for (const std::string& name : names) {
        struct stat info;
        if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            // O_NOFOLLOW: a directory swapped for a link since the stat is
            // not entered.
            KvUniqueFd child(openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.get() >= 0)
                removed += emptyDirectory(child.get(), depth + 1);
            if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0)
                ++removed;
        } else if (unlinkat(dirFd, name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

} // namespace

int IMXTreeRemover::remove(const std::string& path, bool contentsOnly)
{
    struct stat info;
    if (path.empty() || path == "/")
        return -1;
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? 0 : -1;
    if (!S_ISDIR(info.st_mode)) {
        if (contentsOnly)
            return 0;
        return ::unlink(path.c_str()) == 0 ? 1 : -1;
    }
    KvUniqueFd dir(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0)
        return -1;
    int removed = emptyDirectory(dir.get(), 0);
    if (!contentsOnly && ::rmdir(path.c_str()) == 0)
        ++removed;
    return removed;
}

bool IMXTreeRemover::isInside(const std::string& path, const std::string& area)
{
    char resolvedPath[PATH_MAX];
    char resolvedArea[PATH_MAX];
    if (!realpath(path.c_str(), resolvedPath) || !realpath(area.c_str(), resolvedArea))
        return false;
    std::string inner = resolvedPath;
    std::string outer = resolvedArea;
    if (outer.back() != '/')
        outer += '/';
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0;
}
