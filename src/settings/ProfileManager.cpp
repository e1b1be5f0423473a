/*
 * Keeps the profiles in a map keyed by the directory name that a profile's name yields, together
 * with the name of the active one, and saves both to the profile file. At start-up realize feeds
 * that file through FileReceiver into setParameter and addProfile, makes sure the active name
 * designates a profile, and links it. Callers get copies, so what they hold stays valid when the
 * map changes. One mutex guards the map and the active name; some methods take it again while
 * already holding it, so one thread must be able to lock it twice.
 */
#include "settings/ProfileManager.h"

#include "base/Logger.h"
#include "core/App.h"
#include "kv/KvSystemStream.h"
#include "kv/kvFd.h"
#include "kv/kvFile.h"
#include "kv/kvHostAction.h"
#include "kv/kvSysRoot.h"
#include "settings/SettingsFile.h"
#include "settings/XmlProfileParser.h"
#include "xml/XmlDataPaths.h"
#include "xml/XmlWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace {

Logger* log()
{
    return Logger::Instance();
}

} // namespace

ProfileManager::ProfileManager(XmlDataPaths* paths)
    : m_paths(paths)
    , m_dataMutex(makeKvMutex())
    , m_restartAction([](const GfString& reason) { App::getInstance()->exitP7(reason); })
{
}

ProfileManager::~ProfileManager()
{
    joinRestarts();
    clearProfiles(false);
}

// A profile made from a name takes the key for its directory.
GfString ProfileManager::getKey(const GfString& name)
{
    return Profile(name).directory;
}

// Names come from commands and telnet sessions. The key keeps every byte
// the file system takes, so a name that the profile file could not carry
// back whole, or whose settings file name no file system holds, is refused
// here rather than failing later at the links.
bool ProfileManager::isUsableName(const GfString& name)
{
    if (getKey(name).empty())
        return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    // NAME_MAX counts bytes, not characters: on Linux, where it is 255, an accented letter in
    // UTF-8 uses up two of them and the suffix takes its own length.
    return name.size() + std::strlen(Profile::c_LocalInfoSuffix) <= NAME_MAX;
}

bool ProfileManager::isPlainComponent(const GfString& text)
{
    return !text.empty() && text != "." && text != ".." && text.find('/') == GfString::npos;
}

// The caller holds the data lock for as long as it uses the iterator. The key finds a profile
// whose name yields the same directory; the scan then catches one stored under another key whose
// directory and settings file are those this name would get. The match can therefore carry a
// different name than the one asked for.
ProfileManager::ProfileMap::const_iterator ProfileManager::findLocked(const GfString& name) const
{
    auto found = m_profiles.find(getKey(name));
    if (found != m_profiles.end())
        return found;
    Profile made(name);
    for (auto it = m_profiles.begin(); it != m_profiles.end(); ++it) {
        const Profile& p = *it->second;
        if (p == made || (p.sameDirectory(made) && p.sameLocalInfo(made)))
            return it;
    }
    return m_profiles.end();
}

std::optional<Profile> ProfileManager::getProfile(const GfString& name) const
{
    if (getKey(name).empty()) {
        log()->Log(LogCat::Phal, LogLevel::Error, "%s Key is empty for profile %s.", "getProfile", name.c_str());
        return std::nullopt;
    }
    KvMutexLocker lock(m_dataMutex.get());
    auto found = findLocked(name);
    if (found == m_profiles.end())
        return std::nullopt;
    return *found->second;
}

std::optional<Profile> ProfileManager::addProfile(const GfString& name, bool write)
{
    if (std::optional<Profile> existing = getProfile(name))
        return existing;
    if (getKey(name).empty()) {
        log()->Log(LogCat::Phal, LogLevel::Error, "%s Key is empty for profile %s.", "addProfile", name.c_str());
        return std::nullopt;
    }
    if (!isUsableName(name)) {
        log()->Log(
            LogCat::Phal, LogLevel::Error, "ProfileManager::addProfile [%s] cannot be a profile name", name.c_str());
        return std::nullopt;
    }
    Profile made(name);
    {
        KvMutexLocker lock(m_dataMutex.get());
        // Another thread may have added the key since getProfile let go of the lock; try_emplace
        // then keeps that entry.
        m_profiles.try_emplace(getKey(name), std::make_unique<Profile>(made));
    }
    if (write)
        updateFile();
    return made;
}

// Takes the record as given, with its own directory and settings file, and asks of the name only
// that it yields a key; adding by name is stricter. True also covers a profile already there,
// which is left unchanged, so of two entries with the same name in the file the first stays.
bool ProfileManager::addProfile(const Profile& profile, bool write)
{
    if (getProfile(profile.name))
        return true;
    GfString key = getKey(profile.name);
    if (key.empty()) {
        log()->Log(
            LogCat::Phal, LogLevel::Error, "%s Key is empty for profile %s.", "addProfile", profile.name.c_str());
        return false;
    }
    {
        KvMutexLocker lock(m_dataMutex.get());
        m_profiles.try_emplace(key, std::make_unique<Profile>(profile));
    }
    if (write)
        updateFile();
    return true;
}

// Works in three steps: look up and refuse under the lock, remove the files without it because
// that can take long, then take the lock again to erase the entry.
int ProfileManager::deleteProfile(const GfString& name, bool write, bool deleteFiles)
{
    log()->Print("%s profile=%s", "deleteProfile", name.c_str());
    std::optional<Profile> p;
    {
        KvMutexLocker lock(m_dataMutex.get());
        if (m_profiles.empty()) {
            log()->Log(LogCat::Phal, LogLevel::Error, "%s Profile list is empty.", "deleteProfile");
            return c_NotFound;
        }
        p = getProfile(name);
        if (!p) {
            log()->Log(
                LogCat::Phal, LogLevel::Diag, "ProfileManager::deleteProfile Cannot find profile [%s]", name.c_str());
            return c_NotFound;
        }
        // Compares records instead of names, so the fixed and active profiles are also refused
        // when asked for by another name that leads to them.
        auto designates = [&](const GfString& other) {
            auto found = findLocked(other);
            return found != m_profiles.end() && *found->second == *p;
        };
        if (designates(c_DefaultProfileName)) {
            log()->Log(LogCat::Phal, LogLevel::Error, "%s Default Profile cannot be deleted.", "deleteProfile");
            return c_FixedRefused;
        }
        if (designates(c_MfgTestProfileName)) {
            log()->Log(LogCat::Phal, LogLevel::Error, "%s MfgTest Profile cannot be deleted.", "deleteProfile");
            return c_FixedRefused;
        }
        if (!getKey(m_activeName).empty() && designates(m_activeName)) {
            log()->Log(LogCat::Phal, LogLevel::Error, "%s Active Profile cannot be deleted.", "deleteProfile");
            return c_ActiveRefused;
        }
    }
    if (deleteFiles)
        removeFiles(*p);
    {
        KvMutexLocker lock(m_dataMutex.get());
        // Another thread may have changed the map while the files went.
        auto found = findLocked(name);
        if (found != m_profiles.end() && *found->second == *p)
            m_profiles.erase(found);
    }
    if (write)
        updateFile();
    return c_Deleted;
}

// The texts of a profile read from the file are removed only as single names
// inside the user directory: "" would name the user directory itself and
// ".." the root directory.
void ProfileManager::removeFiles(const Profile& profile)
{
    GfString user = userDirectory();
    if (!isPlainComponent(profile.directory) || !isPlainComponent(profile.localInfo)) {
        log()->Log(LogCat::Phal, LogLevel::Warn,
            "ProfileManager::deleteProfile [%s] names no single entry of %s; its files stay", profile.name.c_str(),
            user.c_str());
        return;
    }
    GfString pages = user + profile.directory;
    GfString settings = user + profile.localInfo;
    int removed = KvSystemStream::removeAll(pages.c_str());
    if (KvSystemStream::fileExists(pages.c_str()))
        log()->Log(LogCat::Phal, LogLevel::Warn,
            "ProfileManager::deleteProfile Failed to delete pages in [%s] (numDeleted=%d)", pages.c_str(), removed);
    else
        log()->Log(LogCat::Phal, LogLevel::Diag,
            "ProfileManager::deleteProfile Successfully deleted [%d] pages in [%s]", removed, pages.c_str());
    if (kvFileDelete(settings.c_str()) != 0)
        log()->Log(
            LogCat::Phal, LogLevel::Warn, "ProfileManager::deleteProfile failed to delete [%s]", settings.c_str());
    else
        log()->Log(
            LogCat::Phal, LogLevel::Diag, "ProfileManager::deleteProfile Successfully deleted [%s]", settings.c_str());
}

// An unknown name is added as a new profile and made active. If the profile is already active
// nothing happens: no save, no restart, no relink. With restart set, relink is ignored, since
// realize links the active profile at the next start.
void ProfileManager::setActiveProfile(const GfString& name, bool restart, bool relink)
{
    log()->Print("%s profile=%s", "setActiveProfile", name.c_str());
    {
        KvMutexLocker lock(m_dataMutex.get());
        std::optional<Profile> p = getProfile(name);
        if (p && p->name == m_activeName)
            return;
        if (p) {
            // The stored name is taken rather than the argument, since findLocked may have matched
            // a differently named profile and listProfiles and the test above compare with the
            // stored one.
            m_activeName = p->name;
        } else {
            // An active name that designates no profile would only be
            // repaired to "default" at the next start, after the restart
            // below had already been spent on it.
            if (!addProfile(name, false)) {
                log()->Log(LogCat::Phal, LogLevel::Error,
                    "ProfileManager::setActiveProfile [%s] is no profile; the active profile stays", name.c_str());
                return;
            }
            m_activeName = name;
        }
    }
    updateFile();
    if (restart) {
        // Synced before the restart so that the list just written is on disk when the application
        // goes down; in the other branch the sync follows the linking so that it covers the links
        // too.
        kvHostSyncFileSystems();
        restartApplication("<ProfileManager::setActiveProfile> Active Profile Changed");
    } else if (relink) {
        linkActiveProfile();
        kvHostSyncFileSystems();
    }
}

GfString ProfileManager::getActiveProfileName() const
{
    KvMutexLocker lock(m_dataMutex.get());
    return m_activeName;
}

bool ProfileManager::setParameter(int token, const char* payload, const XmlAttributes*)
{
    log()->Print("ProfileManager::setParameter token=%d pay=[%s]", token, payload ? payload : "");
    // The name is taken unchecked: updateFile writes the active element ahead of the profiles, so
    // on reading none of them is known yet. realize checks it once the file is through.
    if (token == Profile::Active) {
        KvMutexLocker lock(m_dataMutex.get());
        m_activeName = payload ? payload : "";
    }
    return true;
}

// Written under a temporary name and renamed over the old file, so a write
// that fails half-way (a full flash, a crash) keeps the previous list.
void ProfileManager::updateFile()
{
    GfString path = m_paths->getProfileFile();
    log()->Log(LogCat::Setup, LogLevel::Info, "ProfileManager::updateFile Write %s", path.c_str());
    // Held through the whole write, so two saves cannot touch each other's temporary file and the
    // list cannot change between the active name and the last profile. Lookups from other threads
    // wait meanwhile.
    KvMutexLocker lock(m_dataMutex.get());
    GfString target = SettingsFile::writeTarget(path);
    SettingsFile::removeStaleTemporaries(target);
    XmlWriter writer;
    if (!writer.open(target)) {
        SettingsFile::reportUnsaved("ProfileManager::updateFile", path);
        return;
    }
    writer.sectionStart(Profile::c_Table, "profileList");
    writer.writeString(Profile::Active, m_activeName);
    for (const auto& [key, profile] : m_profiles)
        profile->writeXml(writer);
    writer.sectionEnd(Profile::c_Table, "profileList");
    if (!writer.close())
        SettingsFile::reportUnsaved("ProfileManager::updateFile", path);
}

void ProfileManager::realize()
{
    GfString path = m_paths->getProfileFile();
    FileReceiver receiver(*this);
    XmlProfileParser parser(&receiver);
    struct stat st;
    bool present = ::stat(kvSysPath(path.c_str()).c_str(), &st) == 0;
    // When a file is there but fails to load, the entries read before the failure stay in the map
    // and the steps below add what is lacking. When there is none, setActiveProfile adds the
    // default profile and writes the first file.
    if (!present || !SettingsFile::load(path, parser)) {
        if (present)
            log()->Log(LogCat::Phal, LogLevel::Error, "ProfileManager::realize %s is malformed; keeping what was read",
                path.c_str());
        else {
            log()->Log(
                LogCat::Phal, LogLevel::Error, "%s cannot open %s. Creating default profile.", "realize", path.c_str());
            setActiveProfile(c_DefaultProfileName, false, false);
        }
    }
    // If the file did not list this profile, it is added in memory and reaches the file with the
    // next save.
    addProfile(GfString(c_MfgTestProfileName), false);
    if (!getProfile(getActiveProfileName())) {
        log()->Log(
            LogCat::Phal, LogLevel::Error, "%s cannot find the active profile. Setting to default profile.", "realize");
        setActiveProfile(c_DefaultProfileName, false, false);
    }
    // Comes last because the calls above pass relink as false.
    linkActiveProfile();
}

int ProfileManager::listProfiles(int fd) const
{
    kvFdPrintf(fd, "\r\n");
    kvFdPrintf(fd, "  Name               Directory          Size(kB)   LocalInfo File\r\n");
    kvFdPrintf(fd, "%s\r\n", GfString(80, '-').c_str());
    {
        // Held while directories are measured and lines are sent, so a slow fd delays other users
        // of the list. Sizes are cut to whole kilobytes: 1535 bytes show as 1, 1000 as 0.
        KvMutexLocker lock(m_dataMutex.get());
        GfString user = userDirectory();
        for (const auto& [key, p] : m_profiles) {
            // Only a single name inside the user directory is measured.
            long long size = isPlainComponent(p->directory) ? getDirectorySize(user + p->directory, true) / 1024 : 0;
            kvFdPrintf(fd, "%c %-18s %-18s %-10lld %-28s\r\n", p->name == m_activeName ? '*' : ' ', p->name.c_str(),
                p->directory.c_str(), size, p->localInfo.c_str());
        }
    }
    kvFdPrintf(fd, "\r\n");
    return 0;
}

unsigned ProfileManager::getProfileCount() const
{
    KvMutexLocker lock(m_dataMutex.get());
    return static_cast<unsigned>(m_profiles.size());
}

// The active name is kept. An empty map returns early, without a save even if write is true.
void ProfileManager::clearProfiles(bool write)
{
    {
        KvMutexLocker lock(m_dataMutex.get());
        if (m_profiles.empty())
            return;
        m_profiles.clear();
    }
    if (write)
        updateFile();
}

GfString ProfileManager::userDirectory() const
{
    GfString data = m_paths->getDataDirectory();
    if (data.empty() || data.back() != '/')
        data += '/';
    return data;
}

GfString ProfileManager::rootDirectory() const
{
    GfString user = userDirectory();
    std::size_t end = user.size() - 1; // the trailing '/'
    // For /opt/data/user/ the size is 15 and end is 14; the search back from 13 stops at 9 and the
    // result is /opt/data/. A plain / has end 0 and gives / again, as does a path with no earlier
    // slash.
    std::size_t slash = end == 0 ? GfString::npos : user.rfind('/', end - 1);
    return slash == GfString::npos ? GfString("/") : user.substr(0, slash + 1);
}

// A path with a trailing slash names what a symbolic link points to, not the link itself, so the
// slashes go: pages/ becomes pages.
GfString ProfileManager::projectLinkName() const
{
    GfString name = m_paths->getProjectDirectoryName();
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}

void ProfileManager::FileReceiver::setParameter(int id, const char* text, const XmlAttributes* attributes)
{
    m_manager.setParameter(id, text, attributes);
}

// write is false, since saving here would rewrite the profile file while it is still being read.
void ProfileManager::FileReceiver::addProfile(const Profile& profile, int)
{
    m_manager.addProfile(profile, false);
}
