// A button's page-flip list: matching, and edits on the command thread while
// presses walk the list (run under AddressSanitizer, a use after free fails).
#include "PageTestSupport.h"
#include "UiTestSupport.h"

#include "core/App.h"
#include "core/SetupInterface.h"
#include "event/CommandData.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace uitest;

namespace {

// Renames one system name and answers the others with an empty string, as a setup without a
// translation for them.
class Translating : public SetupInterface {
public:
    void showSetupPage() override { }
    GfString translateSystemName(const GfString& name) override
    {
        return name == "__keyboard" ? GfString("_keyboard") : GfString();
    }
};

// A previous-page entry matches on the action alone, so "whatever" fits the entry made with "x". A
// popup entry needs the same action and the same name, in full and with the same case.
TEST(PageFlipCommand, ActionsThatNameNothingMatchAnyName)
{
    const PageFlipCommand prev(GfString("x"), PageFlipCommand::Previous, {}, {}, 0, 15);
    EXPECT_TRUE(prev.matches(GfString("whatever"), PageFlipCommand::Previous));
    EXPECT_FALSE(prev.matches(GfString("x"), PageFlipCommand::Standard));
    const PageFlipCommand show(GfString("Popup"), PageFlipCommand::ShowPopup, {}, {}, 0, 15);
    EXPECT_TRUE(show.matches(GfString("Popup"), PageFlipCommand::ShowPopup));
    EXPECT_FALSE(show.matches(GfString("Popup2"), PageFlipCommand::ShowPopup));
    EXPECT_FALSE(show.matches(GfString("popup"), PageFlipCommand::ShowPopup));
}

// The name asked for is the one that gets translated: "__keyboard" becomes "_keyboard" and then
// equals the stored name. With the setup gone the same question fails, so the translation happens
// at each match and is not kept in the command.
TEST(PageFlipCommand, SystemNamesAreTranslatedBeforeTheyAreCompared)
{
    pagetest::RecordingPagePanel pages;
    PagePanelInterface::set(&pages);
    App::getInstance()->setSetup(new Translating);
    const PageFlipCommand show(GfString("_keyboard"), PageFlipCommand::ShowPopup, {}, {}, 0, 15);
    EXPECT_TRUE(show.matches(GfString("__keyboard"), PageFlipCommand::ShowPopup));
    App::getInstance()->setSetup(nullptr);
    EXPECT_FALSE(show.matches(GfString("__keyboard"), PageFlipCommand::ShowPopup));
    PagePanelInterface::set(nullptr);
}

// Matching is on the whole word: "show" and the empty word give 0, although "sShow" gives 3.
TEST(PageFlipCommand, TypeWordsOfTheProjectFile)
{
    const std::pair<const char*, uint32_t> rows[] = { { "stan", 1 }, { "prev", 2 }, { "sShow", 3 }, { "sHide", 4 },
        { "sToggle", 5 }, { "scGroup", 6 }, { "scPage", 7 }, { "scPanel", 8 }, { "forget", 9 }, { "stanAni", 10 },
        { "prevAni", 11 }, { "show", 0 }, { "", 0 } };
    for (const auto& [word, action] : rows)
        EXPECT_EQ(PageFlipCommand::actionOfType(word), action) << word;
}

// The command thread adds, removes and clears while "EventLoop" presses:
// every entry a press holds stays alive and whole until it lets go.
TEST_F(UiTest, PageFlipEditsDuringPressesAreSafe)
{
    auto button = makeButton(nullptr, 10, 10, 50, 50);
    RecordingView* view = attachView(*button);
    std::atomic<bool> stop { false };
    std::atomic<long> seen { 0 };
    std::thread presses([&] {
        while (!stop.load()) {
            // The snapshot is held by the press for its whole walk, so edits made meanwhile must
            // neither free its entries nor change them.
            const auto entries = button->getPageFlips().snapshot();
            for (const auto& entry : *entries) {
                // What the page-flip controller reads of an entry.
                if (entry->pageName.size() != 5 || entry->action == 0)
                    ADD_FAILURE() << "torn entry";
                // The sum is not checked. It makes the walk read the entry's transition as well,
                // and the yield after it gives the edits time to fall in the middle of a walk.
                seen += static_cast<long>(entry->transitionName.size());
                std::this_thread::yield();
            }
        }
    });
    CommandData data;
    // This reference is taken once and used after each clear, so the record has to stay at the
    // same place inside data.
    auto& flip = data.record<CmdPageFlipRecord>();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    int round = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        for (int i = 0; i < 8; ++i) {
            data.clear();
            std::strcpy(flip.action, i % 2 ? "stanAni" : "show");
            // The remainder and the zero padding keep each name at five characters, which is the
            // length the pressing thread checks. Round 998 with i = 3 gives 1001 % 1000, so
            // "Pg001".
            std::snprintf(flip.page, sizeof flip.page, "Pg%03d", (round + i) % 1000);
            std::strcpy(flip.third, "slide");
            data.id = 61;
            button->executeCommand(data);
        }
        data.clear();
        // Word and page are those of the i = 0 step above: in round 12 both say show and Pg012, so
        // this command names an entry that was just sent.
        std::strcpy(flip.action, "show");
        std::snprintf(flip.page, sizeof flip.page, "Pg%03d", round % 1000);
        data.id = 63;
        button->executeCommand(data);
        if (++round % 5 == 0) {
            data.id = 62;
            button->executeCommand(data);
        }
    }
    // The thread has to be joined before the button goes out of scope, as its loop uses the button
    // by reference.
    stop = true;
    presses.join();
    EXPECT_GT(round, 0);
    // At least nine commands go out per round, and the view must have counted more controller
    // builds than there were rounds.
    EXPECT_GT(view->controllerBuilds.load(), round);
}

} // namespace
