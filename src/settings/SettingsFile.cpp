#include "settings/SettingsFile.h"

#include "base/Logger.h"
#include "kv/KvFileReplacer.h"
#include "kv/kvRegularFile.h"
#include "settings/SettingsSource.h"
#include "xml/XmlParser.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Earlier writers named their temporary files "<name>." and six random
// characters; a panel updated after such a save was killed still has them.
constexpr std::size_t c_OlderTemporaryChars = 6;
constexpr const char* c_DamagedSuffix = ".bad";

GfString directoryOf(const GfString& path)
{
    std::size_t slash = path.rfind('/');
    return slash == GfString::npos ? GfString("./") : path.substr(0, slash + 1);
}

std::string fileName(const GfString& path)
{
    return std::string(path.substr(path.rfind('/') + 1).c_str());
}

// Unlinks the regular files beside path for which match(name, path's own
// name) holds.
template <class Match> void removeBeside(const GfString& path, Match match)
{
    const GfString directory = directoryOf(path);
    const std::string base = fileName(path);
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (match(name, base) && (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN))
            ::unlink((directory + GfString(name)).c_str());
    }
    ::closedir(dir);
}

} // namespace

namespace SettingsFile {

GfString writeTarget(const GfString& path)
{
    const std::string target = KvFileReplacer::linkTarget(std::string(path.c_str()));
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        Logger::Instance()->Log(
            LogCat::Setup, LogLevel::Warn, "SettingsFile::writeTarget too many links from %s", path.c_str());
        return path;
    }
    return GfString(target.c_str());
}

void removeStaleTemporaries(const GfString& target)
{
    const std::string damaged = fileName(target) + c_DamagedSuffix;
    const std::string olderPrefix = fileName(target) + ".";
    removeBeside(target, [&](std::string_view name, const std::string& base) {
        return KvFileReplacer::isTemporaryOf(name, base) || KvFileReplacer::isTemporaryOf(name, damaged)
            || (name.size() == olderPrefix.size() + c_OlderTemporaryChars && name.starts_with(olderPrefix));
    });
}

bool keepDamaged(const GfString& path)
{
    // Only what a settings file may hold is copied: a device, a FIFO or a
    // file past the limit is no settings file worth keeping.
    std::string bytes;
    if (kvReadRegularFile(path.c_str(), c_kvSettingsFileLimit, bytes) != 0)
        return false;
    // A copy killed before its rename left a temporary file behind; it goes
    // now, so that such files never pile up.
    const std::string damaged = fileName(path) + c_DamagedSuffix;
    removeBeside(
        path, [&](std::string_view name, const std::string&) { return KvFileReplacer::isTemporaryOf(name, damaged); });
    KvFileReplacer copy(std::string(path.c_str()) + c_DamagedSuffix);
    return copy.write(bytes) && copy.commitWithMode(c_Mode);
}

void reportUnsaved(const char* who, const GfString& path)
{
    Logger::Instance()->Log(LogCat::Setup, LogLevel::Error,
        "%s %s not saved (read-only or full storage?): the file keeps its previous settings", who, path.c_str());
}

bool load(const GfString& path, XmlParser& parser)
{
    SettingsSource source(path);
    if (!source.open()) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "SettingsFile::load ERROR opening file=%s", path.c_str());
        return false;
    }
    parser.setSource(&source);
    bool failed = parser.parseFile();
    parser.setSource(nullptr);
    return !failed;
}

} // namespace SettingsFile
