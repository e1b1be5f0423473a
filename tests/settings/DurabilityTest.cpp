// The settings files stay whole: a save killed at any moment leaves the
// previous file or the new one, and saves from several threads at once
// neither tear a text nor leave a broken file.
#include "SettingsTestSupport.h"

#include "settings/Passcode.h"
#include "settings/SettingsFile.h"
#include "settings/XmlLocalParser.h"
#include "support/PeerRun.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace {

class DurabilityTest : public SettingsTest {
protected:
    // The file as the panel reads it: complete and without a read error.
    bool readsWhole(const std::string& path)
    {
        LocalInfo record;
        XmlLocalParser parser(&record);
        std::string text = sysroot.read("/opt/qel/local.leq");
        return text.ends_with("  </localInfo>\n</root>\n") && SettingsFile::load(GfString(path), parser);
    }
};

TEST_F(DurabilityTest, KilledMidSaveLeavesAWholeFile)
{
    settings->setVolume(1);
    ASSERT_TRUE(settings->updateLocalFile());
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        PeerRun writer("settings_writer", {}, sysroot.path("/tmp/writer.err"));
        ASSERT_TRUE(writer.running());
        std::this_thread::sleep_for(std::chrono::microseconds(20000 + random() % 30000));
        // PeerRun's end kills it with SIGKILL, wherever it is.
    }
    EXPECT_TRUE(readsWhole(localPath()));

    // A killed save leaves its temporary file behind; the next save clears
    // them away.
    settings->setVolume(2);
    ASSERT_TRUE(settings->updateLocalFile());
    int leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sysroot.path("/opt/qel")))
        leftovers += entry.path().filename().string().rfind("local.leq.", 0) == 0;
    EXPECT_EQ(leftovers, 0);
}

struct LeftoverRow {
    const char* name;
    bool removed;
};

// What a save or a kept copy killed before its rename leaves beside the file
// goes at the next save; everything else stays.
TEST_F(DurabilityTest, TheNextSaveClearsOnlyTheLeftoversOfKilledSaves)
{
    const LeftoverRow rows[] = {
        { "local.leq.tmpA1b2C3", true }, // a save's temporary file
        { "local.leq.bad.tmpA1b2C3", true }, // a kept copy's
        { "local.leq.A1b2C3", true }, // an earlier writer's
        { "local.leq.bad", false },
        { "local.leq.tmpA1b2C", false },
        { "local.leq.tmpA1b2C3x", false },
        { "other.leq.tmpA1b2C3", false },
        { "local.leq", false },
    };
    for (const LeftoverRow& row : rows)
        sysroot.write(std::string("/opt/qel/") + row.name, "x");
    SettingsFile::removeStaleTemporaries(GfString(localPath()));
    for (const LeftoverRow& row : rows)
        EXPECT_EQ(sysroot.exists(std::string("/opt/qel/") + row.name), !row.removed) << row.name;
}

TEST_F(DurabilityTest, AKeptCopyIsPrivateAndClearsAKilledCopysLeftover)
{
    sysroot.write("/opt/qel/local.leq", "<root><localInfo>");
    sysroot.write("/opt/qel/local.leq.bad.tmpQ1w2E3", "half");
    ASSERT_TRUE(SettingsFile::keepDamaged(GfString(localPath())));
    EXPECT_EQ(sysroot.read("/opt/qel/local.leq.bad"), "<root><localInfo>");
    EXPECT_FALSE(sysroot.exists("/opt/qel/local.leq.bad.tmpQ1w2E3"));
    struct stat st;
    ASSERT_EQ(::stat(sysroot.path("/opt/qel/local.leq.bad").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DurabilityTest, SavesFromSeveralThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 150; ++i) {
                GfString text = GfString(static_cast<std::size_t>(i % 40 + 1), static_cast<char>('a' + t));
                settings->setMasterIp(text);
                GfString seen = settings->get(&LocalRecord::masterIp);
                EXPECT_EQ(seen.find_first_not_of(seen.empty() ? 'a' : seen[0]), GfString::npos) << "torn text";
                settings->incVolume();
                settings->decVolume();
                if (i % 25 == 0)
                    settings->updateLocalFile();
                if (i % 30 == 0)
                    settings->setCountry(t % 2 ? "DE" : "FR"); // saves
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    settings->setVolume(77);
    ASSERT_TRUE(settings->updateLocalFile());
    EXPECT_FALSE(settings->isDirty());
    EXPECT_TRUE(readsWhole(localPath()));
    LocalInfo record;
    XmlLocalParser parser(&record);
    ASSERT_TRUE(SettingsFile::load(GfString(localPath()), parser));
    EXPECT_EQ(record.get(&LocalRecord::volume), 77);
    EXPECT_EQ(record.get(&LocalRecord::masterIp), settings->get(&LocalRecord::masterIp));
}

TEST_F(DurabilityTest, PasscodesFromSeveralThreads)
{
    Passcode store;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 100; ++i) {
                GfString user(("user" + std::to_string(t) + "-" + std::to_string(i % 10)).c_str());
                store.addCode(user, std::to_string(i + 1000).c_str(), true);
                if (i % 3 == 0)
                    store.removeUser(user, true);
                GfString found;
                store.getUserForCode("1050", found);
                if (i % 20 == 0)
                    store.updateFile();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    store.addCode("last", "1", true);
    ASSERT_TRUE(store.updateFile());
    EXPECT_EQ(xmllintErrors(sysroot.path("/opt/qel/passcode.leq")), "");
}

} // namespace
