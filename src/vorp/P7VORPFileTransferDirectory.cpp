// Directory operations (file type 0) on the user storage: list, remove,
// delete a file, create.
#include "vorp/P7VORPFileTransfer.h"

#include "kv/kvFilePath.h"
#include "kv/kvFs.h"
#include "kv/kvLog.h"
#include "vorp/VorpFileTransferCodes.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

std::string host(const std::string& path)
{
    return kvFileHostPath(path.c_str());
}

// The pause of a long listing after a burst of entries (listingBurst): the
// link and the master's side are not flooded.
constexpr int c_pauseMs = 250;

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

DirHandle openDir(const std::string& path)
{
    return DirHandle(::opendir(host(path).c_str()));
}

bool isDirectory(const std::string& path)
{
    struct stat st { };
    return ::lstat(host(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

void P7VORPFileTransfer::ProcessFileTransferDirectory(const VorpFileTransferRequest& r)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const bool list = r.function == VorpFt::Dir_List;
    if (!list && r.function != VorpFt::Dir_Remove && r.function != VorpFt::Dir_DeleteFile
        && r.function != VorpFt::Dir_Create)
        return;
    auto flags = list ? VorpFileTransferCodec::u16(r.data, 0) : std::optional<uint16_t>(0);
    auto name = VorpFileTransferCodec::text(r.data, list ? 2 : 0);
    auto path = name ? m_paths.toUser(*name) : std::nullopt;
    if (!flags || !path) {
        kvLogError(m_log, "File transfer directory request refused (%s)", name ? name->c_str() : "no path");
        nak(r, VorpFt::NakBadPath);
        return;
    }
    kvLogDebug(m_log, "ConvertToUserPath out pOldPath = '%s'", path->c_str());
    switch (r.function) {
    case VorpFt::Dir_List:
        dirList(r, *path, *flags);
        break;
    case VorpFt::Dir_Remove:
        dirRemove(r, *path);
        break;
    case VorpFt::Dir_DeleteFile:
        dirDeleteFile(r, *path);
        break;
    default:
        dirCreate(r, *path);
        break;
    }
}

void P7VORPFileTransfer::dirList(const VorpFileTransferRequest& r, const std::string& path, uint16_t flags)
{
    uint32_t fs[4] = {};
    if (kvFsInfoGet(path.c_str(), fs) != 0 || !isDirectory(path)) {
        nak(r, VorpFt::NakBadPath);
        return;
    }
    GenerateFileTransferDirectoryDirHeader(
        r.srcSystem, r.srcDevice, r.srcPort, r.dstPort, 0, fs[1], fs[2], fs[3], path);
    const bool recursive = flags & 1;
    int count = 0;
    if (!countEntries(path, recursive, count) || count > 0xFFFF) {
        nak(r, VorpFt::NakBadPath);
        return;
    }
    kvLogDebug(m_log, "SendDirectoryListing file count = %d", count);
    int number = 0;
    int sincePause = 0;
    if (sendListing(r, path, recursive, count, number, sincePause) && number < count) {
        kvLogWarn(m_log, "Unknown Error during SendDirectoryListing 2 (%s)", "entries vanished");
        nak(r, VorpFt::NakIncomplete);
    }
}

bool P7VORPFileTransfer::countEntries(const std::string& path, bool recursive, int& count)
{
    DirHandle dir = openDir(path);
    if (!dir)
        return false;
    while (dirent* e = ::readdir(dir.get())) {
        std::string full = path + "/" + e->d_name;
        struct stat st { };
        if (full.size() > VorpUserPath::c_maxPath || ::lstat(host(full).c_str(), &st) != 0)
            return false;
        ++count;
        if (recursive && e->d_name[0] != '.' && S_ISDIR(st.st_mode) && !countEntries(full, recursive, count))
            return false;
    }
    return true;
}

// False when the listing ended on an error (already answered).
bool P7VORPFileTransfer::sendListing(
    const VorpFileTransferRequest& r, const std::string& path, bool recursive, int total, int& number, int& sincePause)
{
    const int burst = listingBurst();
    DirHandle dir = openDir(path);
    if (!dir) {
        nak(r, VorpFt::NakBadPath);
        return false;
    }
    while (number < total) {
        dirent* e = ::readdir(dir.get());
        if (!e)
            return true;
        std::string full = path + "/" + e->d_name;
        struct stat st { };
        if (::lstat(host(full).c_str(), &st) != 0) {
            kvLogWarn(m_log, "Unknown Error during SendDirectoryListing (%s)", std::strerror(errno));
            nak(r, VorpFt::NakIncomplete);
            return false;
        }
        std::tm t {};
        localtime_r(&st.st_mtime, &t);
        VorpFileTransferCodec::Entry entry;
        entry.kind = S_ISDIR(st.st_mode) ? 1 : 0;
        entry.total = uint16_t(total);
        entry.number = uint16_t(++number);
        entry.size = uint32_t(st.st_size);
        entry.month = uint8_t(t.tm_mon + 1);
        entry.day = uint8_t(t.tm_mday);
        entry.year = uint16_t(t.tm_year + 1900);
        entry.hour = uint8_t(t.tm_hour);
        entry.minute = uint8_t(t.tm_min);
        entry.second = uint8_t(t.tm_sec);
        entry.name = m_paths.fromUser(full);
        GenerateFileTransferDirectoryDirEntry(r.srcSystem, r.srcDevice, r.srcPort, r.dstPort, entry);
        if (burst > 0 && ++sincePause >= burst) {
            sincePause = 0;
            m_pause(c_pauseMs);
        }
        if (recursive && e->d_name[0] != '.' && S_ISDIR(st.st_mode)
            && !sendListing(r, full, recursive, total, number, sincePause))
            return false;
    }
    return true;
}

void P7VORPFileTransfer::dirRemove(const VorpFileTransferRequest& r, const std::string& path)
{
    // Refused only while something is still there: a directory that is
    // already gone is what the master asked for.
    struct stat st { };
    if (path + "/" == m_paths.root()
        || ((::rmdir(host(path).c_str()) != 0 || isDirectory(path)) && ::lstat(host(path).c_str(), &st) == 0)) {
        kvLogWarn(m_log, "Unknown Error during DIR Remove (%s)", std::strerror(errno));
        nak(r, VorpFt::NakDirStillPresent);
        return;
    }
    ack(r);
}

void P7VORPFileTransfer::dirDeleteFile(const VorpFileTransferRequest& r, const std::string& path)
{
    if (isDirectory(path) || ::unlink(host(path).c_str()) != 0) {
        kvLogWarn(m_log, "File transfer cannot delete (%s): %s", path.c_str(), std::strerror(errno));
        nak(r, VorpFt::NakBadPath);
        return;
    }
    ack(r);
}

void P7VORPFileTransfer::dirCreate(const VorpFileTransferRequest& r, const std::string& path)
{
    struct stat st { };
    if (::lstat(host(path).c_str(), &st) == 0) {
        nak(r, VorpFt::NakDirExists);
        return;
    }
    if (::mkdir(host(path).c_str(), 0755) != 0 || !isDirectory(path)) {
        kvLogWarn(m_log, "File transfer cannot create directory (%s): %s", path.c_str(), std::strerror(errno));
        nak(r, VorpFt::NakBadPath);
        return;
    }
    ack(r);
}
