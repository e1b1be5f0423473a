#include "settings/SettingsFile.h"

#include "base/GZIODevice.h"
#include "base/Logger.h"
#include "xml/XmlParser.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace {

constexpr int c_MaxLinks = 8; // as the C library's own loop limit, roughly
constexpr std::size_t c_TemporaryChars = 6; // the "XXXXXX" of mkostemp after the name and a dot

GfString directoryOf(const GfString& path)
{
    std::size_t slash = path.rfind('/');
    return slash == GfString::npos ? GfString("./") : path.substr(0, slash + 1);
}

} // namespace

namespace SettingsFile {

GfString writeTarget(const GfString& path)
{
    GfString current = path;
    for (int i = 0; i < c_MaxLinks; ++i) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char target[PATH_MAX];
        ssize_t length = ::readlink(current.c_str(), target, sizeof target - 1);
        if (length <= 0)
            return current;
        GfString next(target, static_cast<std::size_t>(length));
        current = next.front() == '/' ? next : directoryOf(current) + next;
    }
    Logger::Instance()->Log(
        LogCat::Setup, LogLevel::Warn, "SettingsFile::writeTarget too many links from %s", path.c_str());
    return path;
}

void removeStaleTemporaries(const GfString& target)
{
    GfString directory = directoryOf(target);
    GfString prefix = target.substr(target.rfind('/') + 1) + ".";
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + c_TemporaryChars && name.starts_with(prefix)
            && (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN))
            ::unlink((directory + GfString(name)).c_str());
    }
    ::closedir(dir);
}

bool keepDamaged(const GfString& path)
{
    const GfString copy = path + ".bad";
    const GfString temporary = copy + ".tmp";
    int in = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (in >= 0)
            ::close(in);
        return false;
    }
    int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, c_Mode);
    bool ok = out >= 0;
    char buffer[8192];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        ok = got > 0 && ::write(out, buffer, size_t(got)) == got;
    }
    ::close(in);
    if (out >= 0)
        ok = ::fsync(out) == 0 && ok;
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    ok = ok && ::rename(temporary.c_str(), copy.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

void reportUnsaved(const char* who, const GfString& path)
{
    Logger::Instance()->Log(LogCat::Setup, LogLevel::Error,
        "%s %s not saved (read-only or full storage?): the file keeps its previous settings", who, path.c_str());
}

bool load(const GfString& path, XmlParser& parser)
{
    GZIODevice device(path.c_str());
    if (!device.open(GZIODevice::c_ModeRead)) {
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "SettingsFile::load ERROR opening file=%s", path.c_str());
        return false;
    }
    parser.setDevice(&device);
    bool failed = parser.parseFile();
    device.close();
    parser.setDevice(nullptr);
    return !failed;
}

} // namespace SettingsFile
