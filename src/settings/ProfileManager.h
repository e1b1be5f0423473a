// User profiles: named pairs of a page directory and a local settings file,
// kept side by side in the user directory ("/opt/qel/user/"), of which one is
// active. The list and the active name persist in "profile.leq" beside
// "local.leq"; the rest of the program never sees a profile, only the two
// fixed paths (the project directory "user/QELPanel" and "local.leq"), which
// are symbolic links to the active profile's pair. realize() runs at start-up
// before the settings and the project are read; a change of the active
// profile at run time takes effect by a restart of the program (or by
// relinking in place, for a caller that restarts by its own means).
//
// A profile is found by the key of its name: lower case, with every
// character that cannot stand in a file name turned into "_". A made profile
// takes its directory and settings file from the key, so a name from a
// command can never lead out of the user directory; a profile read from the
// file keeps the file's texts, which the file's reader has already reduced to
// single names. Before anything is linked or removed the texts are checked
// again to be one plain path component.
//
// The fixed paths follow the file loader's data and project directories, so
// the loader reads exactly what the links lead to; every path is a system
// path, mapped into the system root by the layer's file functions, and the
// links made under a system root lead only to places inside it.
//
// Threads: start-up, the command parser, telnet sessions and restore-defaults
// call in. The data mutex (recursive) guards the map and the active name,
// also while the file is written; lookups hand out copies, so no caller holds
// a profile that another thread may delete. File removals and link work run
// outside the mutex. The restart runs on its own short-lived thread and
// touches nothing of the manager; the manager joins it when it goes, so the
// restart action never runs after the manager.
#pragma once

#include "base/GfAlloc.h"
#include "base/GfString.h"
#include "base/NamedThread.h"
#include "core/ProfileManagerInterface.h"
#include "kv/KvLockPtr.h"
#include "kv/kvThread.h"
#include "resources/Profile.h"
#include "settings/ProfileListReceiver.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct XmlAttributes;
class XmlDataPaths;

class ProfileManager : public ProfileManagerInterface {
public:
    static constexpr const char* c_DefaultProfileName = "default";
    static constexpr const char* c_MfgTestProfileName = "__mfg-test";
    static constexpr const char* c_RestartThreadName = "ProfileManagerRestartThread";
    // Results of deleteProfile.
    enum : int { c_Deleted = 0, c_NotFound = -1, c_ActiveRefused = -2, c_FixedRefused = -3 };

    // What ends the program so that it starts again; App::exitP7 unless a
    // test puts a recorder in its place. Runs on the restart thread, never
    // after the manager's end: what it reaches must outlive the manager.
    using RestartAction = std::function<void(const GfString& reason)>;

    // Where the files lie (not owned).
    explicit ProfileManager(XmlDataPaths* paths);
    ~ProfileManager() override;
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    void realize() override;

    static GfString getKey(const GfString& name);
    // A name that may become a profile: a non-empty key, no control
    // characters, and a settings file name the file system can hold.
    static bool isUsableName(const GfString& name);
    // One non-empty path component: no "/", not "." or "..".
    static bool isPlainComponent(const GfString& text);

    // The profile the name designates (by key, or one whose directory and
    // settings file the name would make), as a copy.
    std::optional<Profile> getProfile(const GfString& name) const;
    // The existing profile, or a new one made from the name; none for a name
    // that may not become a profile.
    std::optional<Profile> addProfile(const GfString& name, bool write);
    // A complete profile (the file's reader): true when it exists afterwards.
    bool addProfile(const Profile& profile, bool write);
    int deleteProfile(const GfString& name, bool write, bool deleteFiles);
    void setActiveProfile(const GfString& name, bool restart, bool relink);
    GfString getActiveProfileName() const;
    // One element of the profile file (active). Returns true.
    bool setParameter(int token, const char* payload, const XmlAttributes* attributes);
    void updateFile();
    // The profile table for a telnet session. Returns 0.
    int listProfiles(int fd) const;
    unsigned getProfileCount() const;
    void clearProfiles(bool write);

    void setRestartAction(RestartAction action);
    void restartApplication(const char* reason);

    // The active-profile links.
    void linkActiveProfile();
    void checkLinkToDestination(GfString linkDirectory, const GfString& linkName, GfString destinationDirectory,
        const GfString& destinationName, bool isDirectory);
    void fixLinkToDestination(const GfString& linkDirectory, const GfString& linkName,
        const GfString& destinationDirectory, const GfString& destinationName, int kind, bool isDirectory);
    int checkDestination(GfString directory, const GfString& name, bool isDirectory, bool create);
    int64_t getDirectorySize(GfString path, bool recursive) const;

    // The folders the profiles and the fixed paths live in, as the loader
    // names them: the user directory ("/opt/qel/user/"), the root directory
    // above it ("/opt/qel/") and the project link's name ("QELPanel").
    GfString userDirectory() const;
    GfString rootDirectory() const;
    GfString projectLinkName() const;

private:
    using ProfileMap = std::map<GfString, std::unique_ptr<Profile>, std::less<>,
        GfAlloc<std::pair<const GfString, std::unique_ptr<Profile>>>>;

    // The reader's view of the manager.
    class FileReceiver : public ProfileListReceiver {
    public:
        explicit FileReceiver(ProfileManager& manager)
            : m_manager(manager)
        {
        }
        void setParameter(int id, const char* text, const XmlAttributes* attributes) override;
        void addProfile(const Profile& profile, int flags) override;

    private:
        ProfileManager& m_manager;
    };

    // With the data mutex held.
    ProfileMap::const_iterator findLocked(const GfString& name) const;
    void removeFiles(const Profile& profile);
    // Waits for every restart thread started so far.
    void joinRestarts();

    XmlDataPaths* m_paths;
    KvMutexPtr m_dataMutex;
    ProfileMap m_profiles;
    GfString m_activeName;
    RestartAction m_restartAction;
    // Restart threads not yet joined; one per restart, and each ends the
    // program, so the list stays short.
    std::vector<NamedThread> m_restartThreads;
};
