/*
 * Decides whether a path names a regular file that really lies on its drive, and returns it free
 * of links. The spelling is checked first, then the drive's folder, then the fully resolved path
 * against the resolved folder. The first failed step ends the work with its reason and an empty
 * path.
 */
#include "imx/IMXDriveFile.h"

#include "kv/kvSysRoot.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Removable drives are mounted here, one folder each.
constexpr const char* c_mediaRoot = "/mnt/";

bool hasParentComponent(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // Whole components are compared, so "a..b" passes and "x/../y" does not.
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string realPath(const std::string& hostPath)
{
    char resolved[PATH_MAX];
    return ::realpath(hostPath.c_str(), resolved) ? std::string(resolved) : std::string();
}

IMXDriveFile::Resolved refused(const char* why)
{
    return { std::string(), why };
}

} // namespace

namespace IMXDriveFile {

Resolved resolve(const std::string& path)
{
    const size_t rootLength = std::char_traits<char>::length(c_mediaRoot);
    if (path.compare(0, rootLength, c_mediaRoot) != 0 || hasParentComponent(path))
        return refused("not on a removable medium");
    const size_t slash = path.find('/', rootLength);
    // Refuses an empty drive name ("/mnt//a"), a drive with no file ("/mnt/usb") and a bare folder
    // ("/mnt/usb/").
    if (slash == rootLength || slash == std::string::npos || slash + 1 == path.size())
        return refused("not on a removable medium");
    const std::string mount = path.substr(0, slash);
    struct stat info;
    // lstat does not follow a link, so a link standing in for the drive's folder is refused here.
    if (::lstat(kvSysPath(mount).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return refused("the drive's folder is not a plain folder");
    const std::string realMount = realPath(kvSysPath(mount));
    const std::string real = realPath(kvSysPath(path));
    if (real.empty())
        return refused("not a regular file");
    // The slash after the prefix matters: "/mnt/usb10/f" also begins with "/mnt/usb1".
    if (realMount.empty() || real.compare(0, realMount.size(), realMount) != 0 || real.size() <= realMount.size()
        || real[realMount.size()] != '/')
        return refused("a link leads off the drive");
    if (::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return refused("not a regular file");
    // The same file named from the drive's folder, with no link left in it.
    return { mount + real.substr(realMount.size()), nullptr };
}

} // namespace IMXDriveFile
