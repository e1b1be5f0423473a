// The active-profile links: the project directory and "local.leq" at their
// fixed paths are symbolic links to the active profile's pair in the user
// directory. A plain directory or file found at a fixed path (a panel from
// before profiles) becomes the active profile's own by a move.
#include "settings/ProfileManager.h"

#include "base/Logger.h"
#include "kv/KvSystemCallProxyInterface.h"
#include "kv/kvDir.h"
#include "kv/kvFile.h"
#include "kv/kvRegularFile.h"
#include "kv/kvShellQuote.h"
#include "kv/kvSysRoot.h"
#include "settings/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int c_LinkBufferSize = 255;
constexpr long c_MoveLimitSeconds = 30;

Logger* log()
{
    return Logger::Instance();
}

GfString withSlash(GfString path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// The reader leaves the kind of an entry of an unlisted kind as it was.
bool nextEntry(KvDirHandle& handle, KvDirEntry& entry)
{
    entry.kind = c_kvDirKindUnknown;
    return kvDirRead(&handle, &entry) == 0;
}

// The kind of the entry named name in directory: -1 when the directory cannot
// be read, -2 when it has no such entry.
int entryKind(const char* operation, const GfString& directory, const GfString& name)
{
    KvDirHandle handle;
    if (kvDirOpen(directory.c_str(), &handle) != 0) {
        log()->Log(LogCat::Phal, LogLevel::Error, "%s cannot open %s", operation, directory.c_str());
        return -1;
    }
    KvDirEntry entry;
    int kind = -2;
    while (kind == -2 && nextEntry(handle, entry)) {
        if (name == entry.name)
            kind = entry.kind;
    }
    kvDirClose(&handle);
    return kind;
}

void makeLink(const char* operation, const GfString& link, const GfString& destination, bool withError)
{
    log()->Log(LogCat::Phal, LogLevel::Info, "%s creating link %s linked to %s.", operation, link.c_str(),
        destination.c_str());
    if (kvFileSymLink(destination.c_str(), link.c_str()) != 0) {
        if (withError)
            log()->Log(LogCat::Phal, LogLevel::Error, "%s Error creating file %s as a link to %s. (%s)", operation,
                link.c_str(), destination.c_str(), std::strerror(errno));
        else
            log()->Log(LogCat::Phal, LogLevel::Error, "%s Error creating file %s as a link to %s.", operation,
                link.c_str(), destination.c_str());
        return;
    }
    log()->Log(
        LogCat::Phal, LogLevel::Info, "%s file %s is a link to %s.", operation, link.c_str(), destination.c_str());
}

// The name beside a fixed path under which its new link is made.
GfString pendingLinkName(const GfString& link)
{
    return link + ".new";
}

// A project copied to the fixed path after the first start meets the
// profile's folder at the destination: "mv" would put the new project inside
// the old one, which would go on showing. The old folder is kept beside it as
// "<name>.old" (one earlier such copy goes) and the new one takes its place.
void setAsideDestination(const char* operation, const GfString& link, const GfString& destination)
{
    const std::string target = kvSysPath(destination.c_str());
    struct stat info;
    if (::lstat(target.c_str(), &info) != 0)
        return;
    const std::string aside = target + ".old";
    std::error_code error;
    std::filesystem::remove_all(aside, error);
    if (::rename(target.c_str(), aside.c_str()) != 0) {
        log()->Log(LogCat::Phal, LogLevel::Error, "%s cannot set %s aside for %s: %s", operation, destination.c_str(),
            link.c_str(), std::strerror(errno));
        return;
    }
    log()->Log(LogCat::Phal, LogLevel::Warn, "%s %s takes the place of %s; the folder that was there is kept as %s.old",
        operation, link.c_str(), destination.c_str(), destination.c_str());
}

// A link made under the pending name, ready to take the fixed path's place.
bool makePendingLink(const char* operation, const GfString& link, const GfString& destination)
{
    const GfString pending = pendingLinkName(link);
    // One left by an interrupted run goes first.
    ::unlink(kvSysPath(pending.c_str()).c_str());
    if (kvFileSymLink(destination.c_str(), pending.c_str()) == 0)
        return true;
    log()->Log(LogCat::Phal, LogLevel::Error, "%s Error creating file %s as a link to %s. (%s)", operation,
        pending.c_str(), destination.c_str(), std::strerror(errno));
    return false;
}

// The pending link renamed over the fixed path in one step: whatever stood
// there stays until the new link is in place.
void placePendingLink(const char* operation, const GfString& link, const GfString& destination)
{
    const GfString pending = pendingLinkName(link);
    if (::rename(kvSysPath(pending.c_str()).c_str(), kvSysPath(link.c_str()).c_str()) != 0) {
        log()->Log(LogCat::Phal, LogLevel::Error, "%s Error creating file %s as a link to %s. (%s)", operation,
            link.c_str(), destination.c_str(), std::strerror(errno));
        ::unlink(kvSysPath(pending.c_str()).c_str());
        return;
    }
    log()->Log(
        LogCat::Phal, LogLevel::Info, "%s file %s is a link to %s.", operation, link.c_str(), destination.c_str());
}

} // namespace

void ProfileManager::linkActiveProfile()
{
    std::optional<Profile> p = getProfile(getActiveProfileName());
    if (!p)
        return;
    // A link to "" or ".." would lead the fixed paths to the user or root
    // directory itself.
    if (!isPlainComponent(p->directory) || !isPlainComponent(p->localInfo)) {
        log()->Log(LogCat::Phal, LogLevel::Error,
            "ProfileManager::linkActiveProfile [%s] names no single entry of the user directory; no links made",
            p->name.c_str());
        return;
    }
    GfString user = userDirectory();
    checkLinkToDestination(user, projectLinkName(), user, p->directory, true);
    checkLinkToDestination(rootDirectory(), "local.leq", user, p->localInfo, false);
}

void ProfileManager::checkLinkToDestination(GfString linkDirectory, const GfString& linkName,
    GfString destinationDirectory, const GfString& destinationName, bool isDirectory)
{
    constexpr const char* c_Op = "checkLinkToDestination";
    linkDirectory = withSlash(linkDirectory);
    destinationDirectory = withSlash(destinationDirectory);
    GfString link = linkDirectory + linkName;
    GfString destination = destinationDirectory + destinationName;
    int kind = entryKind(c_Op, linkDirectory, linkName);
    if (kind == -1)
        return;
    if (kind >= 0) {
        fixLinkToDestination(linkDirectory, linkName, destinationDirectory, destinationName, kind, isDirectory);
        return;
    }
    // No link to a destination that cannot be made.
    if (checkDestination(destinationDirectory, destinationName, isDirectory, true) < 0)
        return;
    makeLink(c_Op, link, destination, false);
}

void ProfileManager::fixLinkToDestination(const GfString& linkDirectory, const GfString& linkName,
    const GfString& destinationDirectory, const GfString& destinationName, int kind, bool isDirectory)
{
    constexpr const char* c_Op = "fixLinkToDestination";
    GfString link = withSlash(linkDirectory) + linkName;
    GfString destination = withSlash(destinationDirectory) + destinationName;

    if (kind == c_kvDirKindSymLink) {
        char target[c_LinkBufferSize + 1] = {};
        int length = kvFileReadLink(link.c_str(), target, c_LinkBufferSize);
        if (length < 0) {
            log()->Log(LogCat::Phal, LogLevel::Error, "%s error reading link %s. %s", c_Op, link.c_str(),
                std::strerror(errno));
            return;
        }
        if (length == c_LinkBufferSize) {
            log()->Log(
                LogCat::Phal, LogLevel::Error, "%s error reading link %s. buffer too small.", c_Op, link.c_str());
            return;
        }
        log()->Log(LogCat::Phal, LogLevel::Info, "%s Current link %s -> %s", c_Op, link.c_str(), target);
        int state = checkDestination(destinationDirectory, destinationName, isDirectory, isDirectory);
        if (state == 0) {
            log()->Log(LogCat::Phal, LogLevel::Info, "%s dest %s already exists.", c_Op, destination.c_str());
        } else if (state == 1) {
            log()->Log(LogCat::Phal, LogLevel::Info, "%s dest %s created.", c_Op, destination.c_str());
        } else {
            log()->Log(LogCat::Phal, LogLevel::Info, "%s dest %s does not exist.", c_Op, destination.c_str());
            // A newly activated profile starts with the settings in use, as
            // far as they are a settings file: a link to a FIFO, a device or
            // a huge file is refused, and the profile starts on the defaults.
            if (!isDirectory) {
                if (kvFileCopy(link.c_str(), destination.c_str(), c_kvSettingsFileLimit) != 0) {
                    const int error = errno;
                    log()->Log(LogCat::Phal, error == ENOENT ? LogLevel::Warn : LogLevel::Error,
                        "%s cannot copy %s to %s: it %s; the profile starts on the defaults", c_Op, link.c_str(),
                        destination.c_str(), kvRegularFileRefusal(error));
                }
                ::chmod(kvSysPath(destination.c_str()).c_str(), SettingsFile::c_Mode);
            }
        }
        // The layer reads a target inside the system root back as a system
        // path; both sides are compared as the C library sees them.
        if (kvSysPath(target) == kvSysPath(destination.c_str()))
            return;
        log()->Log(
            LogCat::Phal, LogLevel::Info, "%s creating link %s linked to %s.", c_Op, link.c_str(), destination.c_str());
        if (makePendingLink(c_Op, link, destination))
            placePendingLink(c_Op, link, destination);
        return;
    }

    if (kind == c_kvDirKindDirectory || kind == c_kvDirKindRegular) {
        log()->Log(LogCat::Phal, LogLevel::Info, "%s file %s is a %s.", c_Op, linkName.c_str(),
            kind == c_kvDirKindDirectory ? "dir" : "file");
        // The paths are single words to the shell: nothing in them is split
        // or expanded.
        std::string command
            = "mv " + kvShellQuote(kvSysPath(link.c_str())) + " " + kvShellQuote(kvSysPath(destination.c_str()));
        // The link is made before the entry moves, so a link that cannot be
        // made leaves the entry where it is.
        log()->Log(
            LogCat::Phal, LogLevel::Info, "%s creating link %s linked to %s.", c_Op, link.c_str(), destination.c_str());
        if (!makePendingLink(c_Op, link, destination))
            return;
        if (kind == c_kvDirKindDirectory)
            setAsideDestination(c_Op, link, destination);
        log()->Print("%s doing syscall %s", c_Op, command.c_str());
        // A rename does the move within one file system; the shell's mv is
        // left for what a rename refuses (another file system, a directory
        // in the way), where it does what it always did.
        int result = ::rename(kvSysPath(link.c_str()).c_str(), kvSysPath(destination.c_str()).c_str());
        if (result != 0)
            result = KvSystemCallProxyInterface::getInstance()->systemCall(command.c_str(), true, c_MoveLimitSeconds);
        // A move that did not happen leaves the plain entry where the link
        // would go; it stays as it is.
        if (result != 0) {
            log()->Log(LogCat::Phal, LogLevel::Error, "%s Error doing system call %s.", c_Op, command.c_str());
            ::unlink(kvSysPath(pendingLinkName(link).c_str()).c_str());
            return;
        }
        placePendingLink(c_Op, link, destination);
    }
}

int ProfileManager::checkDestination(GfString directory, const GfString& name, bool isDirectory, bool create)
{
    constexpr const char* c_Op = "checkDestination";
    directory = withSlash(directory);
    int kind = entryKind(c_Op, directory, name);
    if (kind == -1)
        return -1;
    if (kind >= 0)
        return 0;
    if (!create)
        return -1;
    GfString path = directory + name;
    // 1 only for what is there now: a failed creation is no new destination.
    if (isDirectory) {
        if (kvDirCreate(path.c_str()) != 0 && entryKind(c_Op, directory, name) != c_kvDirKindDirectory) {
            log()->Log(
                LogCat::Phal, LogLevel::Error, "%s cannot create %s: %s", c_Op, path.c_str(), std::strerror(errno));
            return -1;
        }
        return 1;
    }
    // A settings file holds passwords and keys: owner only.
    int fd = ::open(kvSysPath(path.c_str()).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, SettingsFile::c_Mode);
    if (fd < 0) {
        log()->Log(LogCat::Phal, LogLevel::Error, "%s cannot create %s: %s", c_Op, path.c_str(), std::strerror(errno));
        return -1;
    }
    ::close(fd);
    return 1;
}

int64_t ProfileManager::getDirectorySize(GfString path, bool recursive) const
{
    path = withSlash(path);
    KvDirHandle handle;
    if (kvDirOpen(path.c_str(), &handle) != 0) {
        log()->Log(LogCat::Phal, LogLevel::Error, "%s cannot open %s", "getDirectorySize", path.c_str());
        return 0;
    }
    int64_t total = 0;
    KvDirEntry entry;
    while (nextEntry(handle, entry)) {
        if (std::strcmp(entry.name, ".") == 0 || std::strcmp(entry.name, "..") == 0)
            continue;
        GfString child = path + entry.name;
        int64_t size = kvFileSizeGet(child.c_str());
        if (size > 0)
            total += size;
        if (entry.kind == c_kvDirKindDirectory && recursive)
            total += getDirectorySize(child, true);
    }
    kvDirClose(&handle);
    return total;
}
