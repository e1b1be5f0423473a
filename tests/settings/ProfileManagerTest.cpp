// User profiles: the list in "profile.leq", the names a profile may have, the
// links of the fixed paths to the active profile's pair, and the restart that
// a change of the active profile asks for.
#include "SettingsTestSupport.h"

#include "kv/kvRegularFile.h"
#include "kv/kvTimeScale.h"
#include "settings/ProfileManager.h"
#include "support/CategoryLogLines.h"
#include "support/FileSizeLimit.h"
#include "xml/XmlDataPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

namespace fs = std::filesystem;

// What the restart thread asked for, waited for with a deadline.
class RestartRecorder {
public:
    // Called on a restart thread while the test thread may be waiting, so the list is touched only
    // under the lock. The text is copied, as the reference need not outlive the call.
    void record(const GfString& reason)
    {
        std::lock_guard lock(m_mutex);
        m_reasons.emplace_back(reason);
        m_changed.notify_all();
    }
    std::vector<std::string> waitForOne()
    {
        std::unique_lock lock(m_mutex);
        // The condition is tested before the first wait, so a restart recorded earlier is not
        // missed. If the deadline passes, the list comes back empty and the comparison in the test
        // fails instead of hanging.
        m_changed.wait_for(lock, std::chrono::milliseconds(kvScaledMs(5000)), [this] { return !m_reasons.empty(); });
        return m_reasons;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_reasons;
};

class ProfileManagerTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        manager = makeManager();
    }
    void TearDown() override
    {
        // The manager goes first, because its restart action uses this fixture and its restart
        // threads end with it.
        manager.reset();
        SettingsTest::TearDown();
    }
    std::unique_ptr<ProfileManager> makeManager()
    {
        auto made = std::make_unique<ProfileManager>(XmlDataPaths::getInstance());
        // Replaces the real restart by a note in the recorder. The action keeps a pointer to the
        // fixture, so every manager made here must be gone before the fixture is.
        made->setRestartAction([this](const GfString& reason) { restarts.record(reason); });
        return made;
    }
    std::string fileText() const { return sysroot.read("/opt/qel/profile.leq"); }
    // The file as the settings writer lays it out (a nested section two
    // blanks deeper than the elements beside it) for an active name and
    // (name, directory, localInfo) records in key order.
    static std::string fileFor(const std::string& active, const std::vector<std::array<std::string, 3>>& records)
    {
        // Names are inserted without escaping, so callers pass only texts that need none.
        std::string text = "<?xml version=\"1.0\" ?>\n<root>\n  <profileList>\n    <active>" + active + "</active>\n";
        for (const auto& r : records)
            text += "      <profile>\n        <name>" + r[0] + "</name>\n        <directory>" + r[1]
                + "</directory>\n        <localInfo>" + r[2] + "</localInfo>\n      </profile>\n";
        return text + "  </profileList>\n</root>\n";
    }
    // Where a fixed path leads, as a system path; empty when it is no link.
    std::string linkTarget(const char* systemPath) const
    {
        std::error_code error;
        fs::path link = sysroot.path(systemPath);
        // The form with an error code does not throw, so a missing entry and a plain file or
        // folder both give the empty answer.
        fs::path target = fs::read_symlink(link, error);
        if (error)
            return "";
        // A relative target counts from the folder of the link, not from the working directory.
        // "elsewhere" at /opt/qel/user/QELPanel therefore comes out as /opt/qel/user/elsewhere.
        if (target.is_relative())
            target = (link.parent_path() / target).lexically_normal();
        std::string text = target.string();
        // The sysroot prefix is cut off so that tests can compare system paths. A link that leads
        // out of the sysroot is marked, so it cannot be taken for a correct one.
        return text.starts_with(sysroot.root()) ? text.substr(sysroot.root().size()) : "outside:" + text;
    }
    // Follows links, so a link to a folder counts as a folder too.
    bool isDirectory(const char* systemPath) const { return fs::is_directory(sysroot.path(systemPath)); }
    void rewriteFile(const std::string& text) { sysroot.write("/opt/qel/profile.leq", text); }

    // Declared before the manager, and so destroyed after it: the restart action writes here.
    RestartRecorder restarts;
    std::unique_ptr<ProfileManager> manager;
};

TEST_F(ProfileManagerTest, FirstStartWritesTheDefaultProfileAndLinksIt)
{
    manager->realize();

    // Only the default profile is in the file after the first start, although two are known in
    // memory. The later updateFile() writes both, with "__mfg-test" first because an underscore
    // sorts before small letters.
    EXPECT_EQ(fileText(), fileFor("default", { { "default", "default", "default.local.leq" } }));
    EXPECT_EQ(manager->getActiveProfileName(), "default");
    EXPECT_EQ(manager->getProfileCount(), 2U) << "the manufacturing-test profile is there in memory";
    EXPECT_EQ(linkTarget("/opt/qel/user/QELPanel"), "/opt/qel/user/default");
    EXPECT_EQ(linkTarget("/opt/qel/local.leq"), "/opt/qel/user/default.local.leq");
    EXPECT_TRUE(isDirectory("/opt/qel/user/default"));
    struct stat st;
    ASSERT_EQ(::stat(sysroot.path("/opt/qel/user/default.local.leq").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U) << "a settings file holds secrets";

    manager->updateFile();
    EXPECT_EQ(fileText(),
        fileFor("default",
            { { "__mfg-test", "__mfg-test", "__mfg-test.local.leq" }, { "default", "default", "default.local.leq" } }));
}

TEST_F(ProfileManagerTest, AddActivateDeleteRoundTripThroughTheFile)
{
    manager->realize();
    // The folder and file names come from the profile name in small letters with the blank turned
    // into an underscore: "Living Room" gives living_room and living_room.local.leq.
    std::optional<Profile> added = manager->addProfile(GfString("Living Room"), true);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->directory, "living_room");
    EXPECT_EQ(added->localInfo, "living_room.local.leq");

    ::unlink(sysroot.path("/opt/qel/profile.leq").c_str());
    // The file was removed just before, so if it is still missing afterwards, nothing was written.
    // The other spelling finds the stored profile and returns it with its original name.
    std::optional<Profile> again = manager->addProfile(GfString("LIVING ROOM"), true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, "Living Room");
    EXPECT_FALSE(sysroot.exists("/opt/qel/profile.leq")) << "an existing profile writes nothing";

    // The second argument asks for a restart and the third relinks at once. With both off, only
    // the active name changes and is saved, which also brings the removed file back.
    manager->setActiveProfile(GfString("living room"), false, false);
    EXPECT_EQ(manager->getActiveProfileName(), "Living Room") << "the stored name, not the typed one";

    // A second manager on the same file stands for the next start. It knows only what was saved,
    // and its realize() makes the links that the activation left alone.
    auto reread = makeManager();
    reread->realize();
    EXPECT_EQ(reread->getActiveProfileName(), "Living Room");
    EXPECT_EQ(reread->getProfileCount(), 3U);
    EXPECT_EQ(linkTarget("/opt/qel/user/QELPanel"), "/opt/qel/user/living_room");

    // An active profile cannot be deleted, so the default takes over first.
    reread->setActiveProfile(GfString("default"), false, true);
    // With a page inside, the deletion has to remove a folder that is not empty.
    sysroot.write("/opt/qel/user/living_room/page.leq", "x");
    EXPECT_EQ(reread->deleteProfile(GfString("Living Room"), true, true), ProfileManager::c_Deleted);
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/living_room"));
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/living_room.local.leq"));

    // Shows that the deletion reached the file and not just the list in memory.
    auto third = makeManager();
    third->realize();
    EXPECT_FALSE(third->getProfile(GfString("Living Room")));
    EXPECT_EQ(third->getActiveProfileName(), "default");
}

TEST_F(ProfileManagerTest, ActivatingTheActiveProfileWritesNothing)
{
    manager->realize();
    ::unlink(sysroot.path("/opt/qel/profile.leq").c_str());
    // Restart and relink are both asked for, but the name is already active, so the call must not
    // write the file again.
    manager->setActiveProfile(GfString("default"), true, true);
    EXPECT_FALSE(sysroot.exists("/opt/qel/profile.leq"));
}

TEST_F(ProfileManagerTest, LookupFindsAProfileByItsDirectoryAndSettingsFile)
{
    rewriteFile(fileFor("default",
        { { "default", "default", "default.local.leq" }, { "Lounge", "living_room", "living_room.local.leq" } }));
    manager->realize();
    // The stored name is "Lounge", which does not match. The typed name is turned into the folder
    // name living_room, and the profile that owns this folder is found.
    std::optional<Profile> found = manager->getProfile(GfString("living room"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Lounge");
}

struct DeleteRow {
    const char* name;
    const char* profile;
    int result;
};

class ProfileDeleteTest : public ProfileManagerTest, public ::testing::WithParamInterface<DeleteRow> { };

TEST_P(ProfileDeleteTest, RefusesWhatMustStay)
{
    // Gives three profiles: the two fixed ones and an active "Kitchen". Since the default is not
    // the active one here, its refusal must come from being fixed.
    manager->realize();
    manager->addProfile(GfString("Kitchen"), false);
    manager->setActiveProfile(GfString("Kitchen"), false, false);
    std::string before = fileText();

    EXPECT_EQ(manager->deleteProfile(GfString(GetParam().profile), true, true), GetParam().result);
    EXPECT_EQ(manager->getProfileCount(), 3U);
    // A refused deletion leaves the file exactly as it was, to the byte.
    EXPECT_EQ(fileText(), before);
}

// "Default" and "KITCHEN" differ in case from the stored names and must be refused all the same.
// An empty name matches no profile and is reported as not found.
INSTANTIATE_TEST_SUITE_P(Rows, ProfileDeleteTest,
    ::testing::Values(DeleteRow { "defaultProfile", "Default", ProfileManager::c_FixedRefused },
        DeleteRow { "mfgTestProfile", "__mfg-test", ProfileManager::c_FixedRefused },
        DeleteRow { "activeProfile", "KITCHEN", ProfileManager::c_ActiveRefused },
        DeleteRow { "unknownProfile", "Garage", ProfileManager::c_NotFound },
        DeleteRow { "emptyName", "", ProfileManager::c_NotFound }),
    [](const auto& info) { return std::string(info.param.name); });

struct NameRow {
    const char* name;
    // A string rather than a pointer, as one row builds its name at run time.
    std::string profile;
    const char* directory; // null: refused
};

class ProfileNameTest : public ProfileManagerTest, public ::testing::WithParamInterface<NameRow> { };

TEST_P(ProfileNameTest, NamesStayInsideTheUserDirectory)
{
    manager->realize();
    std::string before = fileText();
    std::optional<Profile> added = manager->addProfile(GfString(GetParam().profile), true);
    if (!GetParam().directory) {
        EXPECT_FALSE(added);
        // Activating an unknown name would normally add the profile, so this is a second way in,
        // and it has to refuse the same names as addProfile().
        manager->setActiveProfile(GfString(GetParam().profile), true, true);
        EXPECT_EQ(manager->getActiveProfileName(), "default");
        EXPECT_EQ(manager->getProfileCount(), 2U);
        EXPECT_EQ(fileText(), before);
        return;
    }
    ASSERT_TRUE(added);
    EXPECT_EQ(added->directory, GetParam().directory);
    // Activating with relinking on creates the folder and points the fixed path at it, which shows
    // where the name really leads.
    manager->setActiveProfile(GfString(GetParam().profile), false, true);
    EXPECT_EQ(linkTarget("/opt/qel/user/QELPanel"), std::string("/opt/qel/user/") + GetParam().directory);
    EXPECT_TRUE(isDirectory((std::string("/opt/qel/user/") + GetParam().directory).c_str()));
}

// Dots and slashes each become an underscore, so "../../etc" turns into six underscores and "etc",
// one plain name that cannot climb out of the user folder. The 250 letters are refused because
// ".local.leq" adds 10 more, and 260 is past the 255 that common Linux file systems allow for a
// name.
INSTANTIATE_TEST_SUITE_P(Rows, ProfileNameTest,
    ::testing::Values(NameRow { "parentPath", "../../etc", "______etc" },
        NameRow { "absolutePath", "/etc/passwd", "_etc_passwd" }, NameRow { "dots", "..", "__" },
        NameRow { "empty", "", nullptr }, NameRow { "controlCharacter", "a\tb", nullptr },
        NameRow { "tooLongForAFileName", std::string(250, 'a'), nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileManagerTest, FileTextsThatAreNoSingleNameLinkAndRemoveNothing)
{
    sysroot.write("/opt/qel/user/keep.leq", "pages");
    // Such records can only come from the file, since addProfile() builds the names itself. An
    // empty directory would mean the user folder as a whole, and ".." the one above it.
    rewriteFile(fileFor("default",
        { { "default", "default", "default.local.leq" }, { "Empty", "", "" }, { "Up", "..", "../local.leq" } }));
    manager->realize();

    manager->setActiveProfile(GfString("Empty"), false, true);
    EXPECT_EQ(linkTarget("/opt/qel/user/QELPanel"), "/opt/qel/user/default") << "the links stay";
    // "Empty" is the active profile at this point and could not be deleted otherwise.
    manager->setActiveProfile(GfString("default"), false, true);

    // The record goes, but nothing on disk goes with it. Had the empty name been joined to the
    // user folder, keep.leq and the default profile's folder would be lost.
    EXPECT_EQ(manager->deleteProfile(GfString("Empty"), true, true), ProfileManager::c_Deleted);
    EXPECT_EQ(manager->deleteProfile(GfString("Up"), true, true), ProfileManager::c_Deleted);
    EXPECT_EQ(sysroot.read("/opt/qel/user/keep.leq"), "pages");
    EXPECT_TRUE(isDirectory("/opt/qel/user/default"));
    EXPECT_TRUE(sysroot.exists("/opt/qel/profile.leq"));
}

TEST_F(ProfileManagerTest, AnActiveNameWithoutProfileFallsBackToDefault)
{
    rewriteFile(fileFor("Gone", { { "default", "default", "default.local.leq" } }));
    manager->realize();
    EXPECT_EQ(manager->getActiveProfileName(), "default");
    // The fallback is saved as well, so the next start no longer meets the unknown name.
    EXPECT_NE(fileText().find("<active>default</active>"), std::string::npos);
}

TEST_F(ProfileManagerTest, ARestartIsAskedOnItsOwnThreadAndTheLinksWait)
{
    manager->realize();
    // "Kitchen" was not added before; activating it creates the profile.
    manager->setActiveProfile(GfString("Kitchen"), true, false);

    // The action runs on another thread, so the test waits for the record before it looks at the
    // file and the links.
    EXPECT_EQ(restarts.waitForOne(),
        std::vector<std::string> { "<ProfileManager::setActiveProfile> Active Profile Changed" });
    EXPECT_NE(fileText().find("<active>Kitchen</active>"), std::string::npos);
    EXPECT_EQ(linkTarget("/opt/qel/user/QELPanel"), "/opt/qel/user/default") << "the next start relinks";
}

// The action's copy on a restart thread holds the token: once the manager is
// gone, no restart may still be running or waiting to run.
TEST_F(ProfileManagerTest, EveryRestartHasEndedWhenTheManagerGoes)
{
    // A thread that outlives the manager would show only now and then, so the sequence is
    // repeated.
    for (int round = 0; round < 20; ++round) {
        auto token = std::make_shared<int>(0);
        // The action holds this by reference, so a restart that ran after the round would count
        // into a variable that no longer exists.
        std::atomic<int> ran { 0 };
        auto made = std::make_unique<ProfileManager>(XmlDataPaths::getInstance());
        made->setRestartAction([token, &ran](const GfString&) { ++ran; });
        made->restartApplication("one");
        made->restartApplication("two");
        // Drops the manager's own copy of the action. The two restarts already asked for keep
        // theirs and must still run, so the count of 2 shows that none was lost.
        made->setRestartAction(nullptr);
        // The destructor has to wait for both threads. After that the test holds the only
        // reference to the token, and the use count is 1.
        made.reset();
        ASSERT_EQ(ran.load(), 2) << "round " << round;
        ASSERT_EQ(token.use_count(), 1) << "round " << round;
    }
}

TEST_F(ProfileManagerTest, PlainFilesAtTheFixedPathsBecomeTheActiveProfiles)
{
    // Stands for a panel that has files but no profiles yet. They have to be moved to the
    // profile's names before the links take their places, or the user's pages and settings would
    // be lost.
    sysroot.write("/opt/qel/user/QELPanel/page.leq", "pages");
    sysroot.write("/opt/qel/local.leq", "settings");
    manager->realize();

    EXPECT_EQ(linkTarget("/opt/qel/user/QELPanel"), "/opt/qel/user/default");
    EXPECT_EQ(linkTarget("/opt/qel/local.leq"), "/opt/qel/user/default.local.leq");
    EXPECT_EQ(sysroot.read("/opt/qel/user/default/page.leq"), "pages");
    // Read through the new link, so this checks both the moved content and the path to it.
    EXPECT_EQ(sysroot.read("/opt/qel/local.leq"), "settings");
}

// A project copied to the fixed path of a panel that has run replaces the
// profile's folder instead of landing inside it; the old one is kept aside.
TEST_F(ProfileManagerTest, APlainFolderCopiedOverTheLinkTakesTheProfilesPlace)
{
    sysroot.write("/opt/qel/user/QELPanel/page.leq", "old pages");
    manager->realize();
    ASSERT_EQ(linkTarget("/opt/qel/user/QELPanel"), "/opt/qel/user/default");
    ::unlink(sysroot.path("/opt/qel/user/QELPanel").c_str());
    // The link was removed just before, so this creates a real folder at the fixed path while the
    // profile's folder still holds the old pages.
    sysroot.write("/opt/qel/user/QELPanel/page.leq", "new pages");
    manager->realize();

    EXPECT_EQ(linkTarget("/opt/qel/user/QELPanel"), "/opt/qel/user/default");
    EXPECT_EQ(sysroot.read("/opt/qel/user/default/page.leq"), "new pages");
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/default/QELPanel")) << "not moved into the old project";
    // The old folder is renamed with ".old" before the new one takes its name; that way neither
    // set of pages is overwritten.
    EXPECT_EQ(sysroot.read("/opt/qel/user/default.old/page.leq"), "old pages");
}

TEST_F(ProfileManagerTest, RelinkingCopiesTheSettingsInUseToANewProfile)
{
    manager->realize();
    // Changes the file behind the fixed path, so that the copy can be told from freshly written
    // defaults.
    sysroot.write("/opt/qel/user/default.local.leq", "settings in use");
    manager->addProfile(GfString("Kitchen"), false);
    manager->setActiveProfile(GfString("Kitchen"), false, true);

    EXPECT_EQ(linkTarget("/opt/qel/user/QELPanel"), "/opt/qel/user/kitchen");
    EXPECT_EQ(linkTarget("/opt/qel/local.leq"), "/opt/qel/user/kitchen.local.leq");
    // The copy has to be taken while the fixed path still leads to the old profile. The old
    // profile keeps its own file, so the two can differ from then on.
    EXPECT_EQ(sysroot.read("/opt/qel/user/kitchen.local.leq"), "settings in use");
    EXPECT_EQ(sysroot.read("/opt/qel/user/default.local.leq"), "settings in use");
    EXPECT_TRUE(isDirectory("/opt/qel/user/kitchen"));
}

// The settings in use are copied to a profile only as far as they are a
// settings file: a link to a FIFO would block the start for ever, one to
// the machine's endless source (only read) or to a huge file would fill the
// storage. The profile then starts on the defaults, and the link is made.
TEST_F(ProfileManagerTest, SettingsInUseThatAreNoSettingsFileAreNotCopied)
{
    FileSizeLimit bound(64 << 20); // a copy that went on ends here, not on a full disk
    // Written for its side effect: it creates the user folder, which the links need.
    sysroot.write("/opt/qel/user/.keep", "");
    ASSERT_EQ(::mkfifo(sysroot.path("/opt/qel/fifo").c_str(), 0600), 0);
    // One byte over the limit, the smallest size that must be refused.
    sysroot.write("/opt/qel/large", std::string(c_kvSettingsFileLimit + 1, 'l'));
    // "fifo" and "large" are relative and lie beside the link, while /dev/zero is the machine's
    // own device outside the sysroot.
    const struct {
        const char* target;
        const char* why;
    } rows[] = { { "fifo", "is not a regular file" }, { "/dev/zero", "is not a regular file" },
        { "large", "is larger than the limit" } };
    for (const auto& row : rows) {
        ::unlink(sysroot.path("/opt/qel/local.leq").c_str());
        ::unlink(sysroot.path("/opt/qel/user/default.local.leq").c_str());
        // The round before left a link and perhaps a profile file. Both are removed above, since
        // symlink() fails on an existing name and an existing profile file would leave nothing to
        // copy.
        ASSERT_EQ(::symlink(row.target, sysroot.path("/opt/qel/local.leq").c_str()), 0);
        // A new log for each row, so a message from the row before cannot satisfy the checks.
        CategoryLogLines log("phal");
        manager->realize();
        EXPECT_TRUE(log.contains("cannot copy")) << row.target << "\n" << log.text();
        EXPECT_TRUE(log.contains(std::string(row.why) + "; the profile starts on the defaults")) << row.target;
        // The link is made although its target does not exist yet, so it points to a missing file
        // until settings are saved.
        EXPECT_FALSE(sysroot.exists("/opt/qel/user/default.local.leq")) << row.target;
        EXPECT_EQ(linkTarget("/opt/qel/local.leq"), "/opt/qel/user/default.local.leq");
    }
}

TEST_F(ProfileManagerTest, ALinkWrittenDifferentlyIsReplaced)
{
    sysroot.write("/opt/qel/user/default/page.leq", "pages");
    // This relative link already leads to the profile's folder. Whatever realize() does with it,
    // the pages must stay reachable through the fixed path.
    ASSERT_EQ(::symlink("default", sysroot.path("/opt/qel/user/QELPanel").c_str()), 0);
    manager->realize();
    EXPECT_EQ(linkTarget("/opt/qel/user/QELPanel"), "/opt/qel/user/default");
    EXPECT_EQ(sysroot.read("/opt/qel/user/QELPanel/page.leq"), "pages");
}

// Where the new link cannot be made, what stands at the fixed path stays:
// a directory at the link's pending name blocks it.
TEST_F(ProfileManagerTest, AWrongLinkThatCannotBeReplacedStays)
{
    // The file inside keeps the folder from being empty, so it cannot simply be removed or
    // replaced by the pending link.
    sysroot.write("/opt/qel/user/QELPanel.new/blocker", "");
    ASSERT_EQ(::symlink("elsewhere", sysroot.path("/opt/qel/user/QELPanel").c_str()), 0);
    manager->realize();
    EXPECT_EQ(linkTarget("/opt/qel/user/QELPanel"), "/opt/qel/user/elsewhere") << "not deleted before its replacement";
    // The two links are handled one by one: the failure of the first does not stop the second.
    EXPECT_EQ(linkTarget("/opt/qel/local.leq"), "/opt/qel/user/default.local.leq");
}

TEST_F(ProfileManagerTest, APlainEntryWhoseLinkCannotBeMadeIsNotMoved)
{
    sysroot.write("/opt/qel/user/QELPanel/page.leq", "pages");
    sysroot.write("/opt/qel/user/QELPanel.new/blocker", "");
    manager->realize();
    // The new link has to be ready before the folder is moved. In the other order a failure would
    // leave nothing at the fixed path, and the project would seem to be gone.
    EXPECT_EQ(sysroot.read("/opt/qel/user/QELPanel/page.leq"), "pages");
    EXPECT_FALSE(fs::is_symlink(sysroot.path("/opt/qel/user/QELPanel")));
}

TEST_F(ProfileManagerTest, ADestinationThatCannotBeMadeIsReportedSo)
{
    // A plain file stands where the path needs a folder, so nothing can be created below it,
    // whether a folder or a file is wanted.
    sysroot.write("/opt/qel/user/plain", "a file, not a directory");
    EXPECT_EQ(manager->checkDestination(GfString("/opt/qel/user/plain/"), GfString("pages"), true, true), -1);
    EXPECT_EQ(manager->checkDestination(GfString("/opt/qel/user/plain/"), GfString("x.leq"), false, true), -1);
    // The result tells three cases apart: -1 when the destination cannot be made, 1 when this call
    // made it, and 0 when it was already there, as the repeated call shows.
    EXPECT_EQ(manager->checkDestination(GfString("/opt/qel/user/"), GfString("made"), true, true), 1);
    EXPECT_TRUE(isDirectory("/opt/qel/user/made"));
    EXPECT_EQ(manager->checkDestination(GfString("/opt/qel/user/"), GfString("made"), true, true), 0);
}

TEST_F(ProfileManagerTest, ListingMarksTheActiveProfileAndSizesItsPages)
{
    manager->realize();
    sysroot.write("/opt/qel/user/default/a.leq", std::string(3000, 'a'));
    // Lies outside the profile and is reached only through a link in its folder, so a size that
    // followed links would be too large by these 9000 bytes.
    sysroot.write("/opt/qel/elsewhere/big.leq", std::string(9000, 'b'));
    ::symlink(sysroot.path("/opt/qel/elsewhere").c_str(), sysroot.path("/opt/qel/user/default/linked").c_str());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The list is written in full before anything is read, which works because a few lines fit
    // into the pipe's buffer. The write end is then closed, or the read loop would never see the
    // end.
    manager->listProfiles(fds[1]);
    ::close(fds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);

    EXPECT_NE(out.find("\r\n  __mfg-test "), std::string::npos);
    // The linked directory counts by its own entry, not by the 9000 bytes in it.
    struct stat linked;
    ASSERT_EQ(::stat(sysroot.path("/opt/qel/elsewhere").c_str(), &linked), 0);
    char expected[128];
    // Sizes are whole KiB, rounded down. If the linked folder's own entry is 4096 bytes, 3000 +
    // 4096 gives 6, while counting the file inside would give 15. The entry's size depends on the
    // file system, so it is asked for and not written down as a number.
    std::snprintf(expected, sizeof expected, "\r\n* %-18s %-18s %-10lld %-28s\r\n", "default", "default",
        static_cast<long long>((3000 + linked.st_size) / 1024), "default.local.leq");
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    // The star marks only the active profile; other rows start with two blanks.
    EXPECT_EQ(out.find("* __mfg-test"), std::string::npos);
}

} // namespace
