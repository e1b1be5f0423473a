// The national layouts: the selection, the names, and the keymap files the
// loader is handed (never a folder); the program's own loader goes through
// the system-call helper, which under a system root records the request.
#include "input/KeyboardLayout.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each case works on the one shared KeyboardLayout object, so SetUp must bring it to a known state
// and TearDown must undo the loader.
class Layouts : public SysRootTest {
protected:
    void SetUp() override
    {
        layout->setLoader([this](const std::string& path) {
            loaded.push_back(path);
            return result;
        });
        // A known start: "None", nothing pending.
        layout->set(7);
        // Uses up the pending change that set(7) or an earlier case left; the clear after it drops
        // whatever path that load recorded.
        layout->load();
        loaded.clear();
    }
    // The layout object outlives the fixture, and the recording loader holds a pointer to this
    // fixture, so it has to be replaced here.
    void TearDown() override { layout->setLoader(KeyboardLayout::programLoader); }

    KeyboardLayout* layout = KeyboardLayout::getInstance();
    std::vector<std::string> loaded;
    int result = 0;
};

TEST_F(Layouts, CodesAboveSevenAreNone)
{
    layout->set(3);
    // 9 is taken as 7 and does not leave the earlier 3 in force.
    layout->set(9);
    EXPECT_EQ(layout->getLayout(), 7);
    EXPECT_EQ(layout->getName(), "None");
}

TEST_F(Layouts, GermanLoadsGrMapFromTheKeymapFolder)
{
    layout->set(3);
    EXPECT_EQ(layout->getName(), "German");
    layout->load();
    EXPECT_EQ(loaded, (std::vector<std::string> { "/opt/lib/kbd/keymaps/gr.map" }));
}

TEST_F(Layouts, TheSameCodeChangesNothingAndALoadIsDoneOnce)
{
    layout->set(1);
    layout->load();
    // 1 is already the choice, so nothing becomes pending again: three loads hand over one path.
    layout->set(1);
    layout->load();
    layout->load();
    EXPECT_EQ(loaded, (std::vector<std::string> { "/opt/lib/kbd/keymaps/uk.map" }));
}

TEST_F(Layouts, TwoChoicesBeforeALoadLoadTheLast)
{
    layout->set(4);
    layout->set(2);
    layout->load();
    EXPECT_EQ(loaded, (std::vector<std::string> { "/opt/lib/kbd/keymaps/fr_CH-latin1.map" }));
}

TEST_F(Layouts, NoneAfterALayoutHandsTheLoaderNoFolder)
{
    layout->set(5);
    layout->load();
    layout->set(7);
    // "None" is a real change from 5, yet it has no keymap file, so the list still ends at it.map.
    layout->load();
    EXPECT_EQ(loaded, (std::vector<std::string> { "/opt/lib/kbd/keymaps/it.map" }));
}

TEST_F(Layouts, AFailedLoadIsNotRepeated)
{
    result = -1;
    layout->set(6);
    layout->load();
    // The failed attempt used up the pending change, so this call does not reach the loader, while
    // the choice itself stays 6.
    layout->load();
    EXPECT_EQ(loaded.size(), 1u);
    EXPECT_EQ(layout->getLayout(), 6);
}

TEST_F(Layouts, TheProgramsLoaderIsRecordedUnderTheSystemRoot)
{
    // Replaces the recording loader from SetUp, so the request ends up in the host action log
    // instead of in loaded.
    layout->setLoader(KeyboardLayout::programLoader);
    layout->set(0);
    layout->load();
    const std::string record = sysroot.read("/var/log/hostActions.log");
    EXPECT_NE(record.find("loadkeys"), std::string::npos) << record;
    EXPECT_NE(record.find("/opt/lib/kbd/keymaps/us.map"), std::string::npos) << record;
}

} // namespace
