/*
 * Runs the sound page over real files in two directories under the fixture's sysroot, with a
 * player that writes its calls into the shared record. A test lays out the files, sets the stored
 * choices, builds the page with make() and then realises it or presses its keys. Results are read
 * from the lists the page returns, from the recorded commands and player calls, and from the
 * settings.
 */
#include "setup/SetupAudio.h"

#include "setup/PageFixture.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The page takes ownership of the player, so tests look at the shared record rather than at the
// player. The record must outlive the page.
class RecordingPlayer : public SetupAudio::Player {
public:
    explicit RecordingPlayer(SetupRecord& record)
        : m_record(record)
    {
    }
    void stop() override { m_record.add("stop"); }
    void play(const GfString& path) override { m_record.add("play " + std::string(path.c_str())); }
    void apply(SetupAudio::List list, const GfString& path) override
    {
        // The list is written as its enum number: in the tests below "apply 0" belongs to Hit and
        // "apply 1" to Miss.
        m_record.add("apply " + std::to_string(list) + " " + std::string(path.c_str()));
    }

private:
    SetupRecord& m_record;
};

// The data paths with the test's sound directories.
class SoundPaths : public XmlDataPaths {
public:
    GfString getSystemSoundPath() const override { return system.c_str(); }
    GfString getProjectSoundPath() const override { return project.c_str(); }

    std::string system;
    std::string project;
};

class SetupAudioPage : public PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        // Also sets paths.system, to which systemDir refers. The trailing slash matters because
        // file() and the expected play lines join directory and name without adding one.
        systemDir = sysroot.path("/sounds/system/");
        projectDir = sysroot.path("/sounds/project/");
        std::filesystem::create_directories(systemDir);
        std::filesystem::create_directories(projectDir);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the page lists the directory.
    void file(const std::string& dir, const char* name) { std::ofstream(dir + name) << "RIFF"; }
    void make()
    {
        page = std::make_unique<SetupAudio>(*setup, settings, std::make_unique<RecordingPlayer>(record), paths);
    }
    std::vector<std::string> names(SetupAudio::List list)
    {
        std::vector<std::string> out;
        for (const GfString& name : page->getSndList(list))
            out.emplace_back(name.c_str());
        return out;
    }

    SoundPaths paths;
    // References into paths, which must be declared before them. Assigning through them changes
    // what the page is told.
    std::string& systemDir = paths.system;
    std::string& projectDir = paths.project;
    std::unique_ptr<SetupAudio> page;
};

TEST_F(SetupAudioPage, SystemSoundsAreSortedAndTheProjectsComeLast)
{
    // The order is by bytes, not by number: '.' sorts before the digits, so "singleBeep1.wav"
    // precedes "singleBeep10.wav", and that precedes "singleBeep2.wav". The ".wav.old" file is
    // listed and the ".txt" file is not, so ".wav" need not end the name.
    for (const char* name : { "singleBeep2.wav", "singleBeep10.wav", "singleBeep1.wav", "singleBeep.txt",
             "singleBeep.wav.old", "doubleBeep.wav" })
        file(systemDir, name);
    file(projectDir, "customSingle.wav");
    make();
    EXPECT_EQ(names(SetupAudio::Hit),
        (Lines { "singleBeep.wav.old", "singleBeep1.wav", "singleBeep10.wav", "singleBeep2.wav", "customSingle.wav" }));
    EXPECT_EQ(page->systemCount(SetupAudio::Hit), 4u);
    EXPECT_EQ(names(SetupAudio::Miss), (Lines { "doubleBeep.wav" }));
}

TEST_F(SetupAudioPage, StepsShowEachEntryPlayItAndWrap)
{
    for (const char* name : { "singleBeep2.wav", "singleBeep10.wav", "singleBeep1.wav" })
        file(systemDir, name);
    file(projectDir, "customSingle.wav");
    make();
    page->realize();
    EXPECT_TRUE(has("cmd ^TXT-404,0,singleBeep1"));
    record.clear();
    // Realising showed the first of four entries, so three presses reach the last and the fourth
    // wraps to the first. Four presses also account for the four stops.
    for (const char* shown : { "singleBeep10", "singleBeep2", "customSingle", "singleBeep1" }) {
        press(*page, 404);
        EXPECT_TRUE(has(std::string("cmd ^TXT-404,0,") + shown)) << shown;
    }
    EXPECT_TRUE(has("play " + projectDir + "customSingle.wav"));
    EXPECT_TRUE(has("play " + systemDir + "singleBeep10.wav"));
    EXPECT_EQ(record.count("stop"), 4u);
}

TEST_F(SetupAudioPage, SwitchingOnAppliesTheChoiceAtOnceAndOffAppliesNothing)
{
    file(systemDir, "singleBeep1.wav");
    file(projectDir, "customSingle.wav");
    settings.setSingleBeepID(0);
    settings.setSingleBeep(0);
    make();
    page->realize();
    EXPECT_TRUE(record.with("apply 0 ").empty()) << "a stored index of 0 applies nothing at realisation";
    // Steps from the first entry to the second. Indexes count from 1, so customSingle is stored as
    // 2, and it is applied when key 17 switches the sound on.
    press(*page, 404);
    press(*page, 17);
    EXPECT_EQ(settings.get(&LocalRecord::singleBeep), 1);
    EXPECT_TRUE(has("apply 0 " + projectDir + "customSingle.wav"));
    EXPECT_EQ(settings.get(&LocalRecord::singleBeepID), 2);
    record.clear();
    press(*page, 17);
    EXPECT_EQ(settings.get(&LocalRecord::singleBeep), 0);
    EXPECT_TRUE(record.with("apply 0 ").empty());
}

TEST_F(SetupAudioPage, TheProjectRulesOfNfcAndSmartCard)
{
    file(systemDir, "singleBeep.wav");
    // The two lists differ on a name that goes on after ".wav": the NFC list leaves out the ".bak"
    // file, the smart card list takes it.
    for (const char* name : { "customNfc.wav", "customNfc.wav.bak", "customSmartCard.wav.bak" })
        file(projectDir, name);
    make();
    EXPECT_EQ(names(SetupAudio::NfcTagRead), (Lines { "singleBeep.wav", "customNfc.wav" }));
    EXPECT_EQ(names(SetupAudio::SmartCardRead), (Lines { "singleBeep.wav", "customSmartCard.wav.bak" }));
}

TEST_F(SetupAudioPage, AStoredIndexBeyondTheListFallsBackToTheFirst)
{
    file(systemDir, "doubleBeep.wav");
    // The list has one entry, so 7 is out of range and index 1 is shown and applied instead.
    settings.setDoubleBeepID(7);
    settings.setDoubleBeep(1);
    make();
    page->realize();
    EXPECT_TRUE(has("cmd ^TXT-405,0,doubleBeep"));
    EXPECT_TRUE(has("apply 1 " + systemDir + "doubleBeep.wav"));
    EXPECT_EQ(page->index(SetupAudio::Miss), 1u);
}

TEST_F(SetupAudioPage, AFileNameIsShownWithItsOwnBytes)
{
    // The line end inside the name reaches the command unchanged; only the extension is cut off.
    file(systemDir, "singleBeep\nrun.wav");
    make();
    page->realize();
    EXPECT_TRUE(has("cmd ^TXT-404,0,singleBeep\nrun"));
}

TEST_F(SetupAudioPage, AnEmptyListShowsAndPlaysNothing)
{
    // SetUp() creates the directories without files, so neither realising nor a press has an entry
    // to show.
    make();
    page->realize();
    press(*page, 1277);
    EXPECT_TRUE(commands().empty());
    EXPECT_TRUE(record.with("play ").empty());
}

} // namespace
