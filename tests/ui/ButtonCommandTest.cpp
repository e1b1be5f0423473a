// The commands a button executes itself: feedback type, page flips,
// password, focus, submit, border and its level record.
#include "UiTestSupport.h"

#include "command/AddressCommandReceiver.h"
#include "command/CommandButton.h"
#include "event/AddressDispatcher.h"
#include "event/CommandData.h"
#include "ui/widgets/BorderStyleSource.h"

#include <cstring>

using namespace uitest;

namespace {

// These tests put a command id and its record into one CommandData, let the button execute it and
// read the result back from the button, its recording view or the panel. The last but one test
// sends command texts through the receiver and dispatcher instead, to show that parsing leads to
// the same results. Border names and numbers are resolved by this small style source, which the
// fixture installs for the length of each test. The record is shared by all helpers, so it has to
// be cleared before a new one is filled in.
class Borders : public BorderStyleSource {
public:
    bool getBorderStyle(const GfString& name, Style& out) override
    {
        if (name != "Bevel")
            return false;
        out.name = name;
        out.offName = "Bevel Off";
        out.onName = "Bevel On";
        out.text = { 2, 3, 4, 5 };
        return true;
    }
    bool getP6Equiv(uint32_t number, Style& out) override
    {
        // A number arrives either as such or as a character code: ' ' is 32, which is how the text
        // " " finds a legacy border.
        if (number != 7 && number != ' ')
            return false;
        out.offName = "Legacy Off";
        out.onName = "Legacy On";
        return true;
    }
};

class ButtonCommands : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The source is registered by address and belongs to the fixture, so TearDown has to take
        // it out again before the fixture is destroyed.
        BorderStyleSource::set(&borders);
        page = makeButton(nullptr, 0, 0, 800, 480, 1);
        button = makeButton(page.get(), 10, 10, 100, 100);
    }
    void TearDown() override
    {
        BorderStyleSource::set(nullptr);
        UiTest::TearDown();
    }

    // Only the id is set here. The record stays as the last helper left it, so a command that
    // reads one must have it filled first.
    void run(uint32_t id)
    {
        data.id = id;
        button->executeCommand(data);
    }
    void runText(uint32_t id, const char* text)
    {
        data.clear();
        // The text and its terminator have to fit the record's field, as strcpy checks no length.
        std::strcpy(data.record<CmdTextRecord>().text, text);
        run(id);
    }
    void runWord(uint32_t id, uint16_t value)
    {
        data.clear();
        data.record<CmdWordsRecord>().values[0] = value;
        run(id);
    }
    // For an animated flip, third is the transition's name, first its direction and second its
    // time; plain flips leave them at their defaults.
    void runFlip(uint32_t id, const char* action, const char* name, const char* third = "", uint16_t first = 0,
        uint16_t second = 0)
    {
        data.clear();
        auto& flip = data.record<CmdPageFlipRecord>();
        std::strcpy(flip.action, action);
        std::strcpy(flip.page, name);
        std::strcpy(flip.third, third);
        flip.first = first;
        flip.second = second;
        run(id);
    }
    // Copies action and page name in list order, so a test can compare entries by value.
    std::vector<std::pair<uint32_t, std::string>> flips() const
    {
        std::vector<std::pair<uint32_t, std::string>> out;
        for (const auto& entry : *button->getPageFlips().snapshot())
            out.emplace_back(entry->action, std::string(entry->pageName));
        return out;
    }

    Borders borders;
    std::unique_ptr<Button> page;
    // Declared after page and so destroyed before it: the child goes before its parent.
    std::unique_ptr<Button> button;
    CommandData data;
};

TEST_F(ButtonCommands, FeedbackWordsRebuildTheControllersOnlyWhenKnown)
{
    // The view has to be attached before the first command, or the rebuild it should count would
    // be missed.
    RecordingView* view = attachView(*button);
    runText(60, "on");
    EXPECT_EQ(button->getFeedbackType(), Button::On);
    EXPECT_EQ(button->getCurrentStateIndex(), 1);
    EXPECT_EQ(view->controllerBuilds.load(), 1);
    // An unknown word keeps the type set before and causes no rebuild, so the count stays at 1.
    runText(60, "xyz");
    EXPECT_EQ(button->getFeedbackType(), Button::On);
    EXPECT_EQ(view->controllerBuilds.load(), 1);
}

TEST_F(ButtonCommands, PageFlipsAreAddedRemovedAndCleared)
{
    RecordingView* view = attachView(*button);
    runFlip(61, "Stan", "Second");
    runFlip(61, "PREV", "anything");
    runFlip(61, "prev", "other");
    runFlip(61, "show", "Popup");
    runFlip(61, "bogus", "Nowhere");
    EXPECT_EQ(flips(),
        (std::vector<std::pair<uint32_t, std::string>> {
            { 1, "Second" }, { 2, "anything" }, { 2, "other" }, { 3, "Popup" } }));
    // Five commands make five rebuilds, though "bogus" adds no entry. This differs from the
    // feedback command, where an unknown word rebuilds nothing.
    EXPECT_EQ(view->controllerBuilds.load(), 5);
    // "prev" matches whatever the name; one entry per command.
    runFlip(63, "prev", "zzz");
    EXPECT_EQ(flips().size(), 3u);
    EXPECT_EQ(flips()[1], (std::pair<uint32_t, std::string> { 2, "other" }));
    // A popup entry matches only its own name.
    runFlip(63, "show", "Other");
    EXPECT_EQ(flips().size(), 3u);
    runFlip(63, "show", "Popup");
    EXPECT_EQ(flips().size(), 2u);
    run(62);
    EXPECT_TRUE(button->getPageFlips().empty());
}

TEST_F(ButtonCommands, AnimatedFlipsTakeTheirTransitionAndPlainOnesClearIt)
{
    runFlip(61, "stanAni", "Second", "slide", 2, 30);
    runFlip(61, "stan", "Third");
    // Holding the snapshot in a variable keeps the entries alive for all the checks below.
    const auto entries = button->getPageFlips().snapshot();
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0]->action, PageFlipCommand::StandardAnimated);
    EXPECT_EQ((*entries)[0]->transitionName, "slide");
    EXPECT_EQ((*entries)[0]->transitionDirection, 2u);
    EXPECT_EQ((*entries)[0]->transitionTime, 30u);
    EXPECT_EQ((*entries)[1]->transitionName, "");
    EXPECT_EQ((*entries)[1]->transitionTime, 0u);
}

TEST_F(ButtonCommands, PageFlipWordsGoByPrefix)
{
    // The longer words must win: "stanAni" also begins with "stan" and would give 1 instead of 10
    // if the short word were tried first. Case does not matter and trailing letters are ignored,
    // but a word cut short, such as "sta" or "clear", gives 0.
    const std::pair<const char*, uint32_t> rows[] = { { "stanAni", 10 }, { "PrevAniX", 11 }, { "Standard", 1 },
        { "previous", 2 }, { "SHOW", 3 }, { "hide", 4 }, { "toggle", 5 }, { "clearGroup", 6 }, { "clearPage", 7 },
        { "clearAll", 8 }, { "clear", 0 }, { "", 0 }, { "sta", 0 } };
    for (const auto& [word, action] : rows)
        EXPECT_EQ(Button::parsePageFlipAction(word), action) << word;
}

TEST_F(ButtonCommands, PasswordFocusAndSubmit)
{
    runWord(64, 3);
    EXPECT_EQ(button->getPasswordLevel(), 3);
    runWord(65, 1);
    EXPECT_EQ(panel.focusElement, nullptr) << "no view: no focus";
    RecordingView* view = attachView(*button);
    // With a view attached, the value 0 still must not give focus; only the 1 below does, and it
    // names the parent page along with the button.
    runWord(65, 0);
    EXPECT_EQ(panel.focusElement, nullptr);
    runWord(65, 1);
    EXPECT_EQ(panel.focusPage, page.get());
    EXPECT_EQ(panel.focusElement, button.get());
    run(66);
    EXPECT_EQ(view->submits, 1);
}

TEST_F(ButtonCommands, BordersGoByNameOrLegacyNumber)
{
    // Each step starts from the borders the previous one left, so the order of the commands
    // matters.
    runText(68, "Bevel");
    EXPECT_EQ(button->getState(0)->getBorder().getStyle(), "Bevel Off");
    EXPECT_EQ(button->getState(1)->getBorder().getStyle(), "Bevel On");
    runText(68, "7");
    EXPECT_EQ(button->getState(1)->getBorder().getStyle(), "Legacy On");
    runText(68, " ");
    EXPECT_EQ(button->getState(0)->getBorder().getStyle(), "Legacy Off");
    // A name no style has changes nothing; "none" and the numbers 0 and 1
    // remove the borders.
    runText(68, "Fancy");
    EXPECT_EQ(button->getState(0)->getBorder().getStyle(), "Legacy Off");
    runText(68, "1");
    EXPECT_EQ(button->getState(0)->getBorder().getStyle(), "");
    runText(68, "Bevel");
    runText(68, "");
    EXPECT_EQ(button->getState(1)->getBorder().getStyle(), "");
    // The borders are already gone at this point, so this shows that a number the source does not
    // know adds none.
    runText(68, "9");
    EXPECT_EQ(button->getState(1)->getBorder().getStyle(), "");
}

TEST_F(ButtonCommands, LevelCommandsMakeTheLevelRecord)
{
    EXPECT_EQ(button->getDirectLevel(), nullptr);
    // Without a level record the ramp reads as 0; the first level command below creates the
    // record.
    EXPECT_EQ(button->getLevelRamp(true), 0);
    // No helper fills a 32-bit value, so the record is cleared and written by hand before run.
    data.clear();
    data.record<CmdU32Record>().value = 42;
    run(72);
    ASSERT_NE(button->getDirectLevel(), nullptr);
    EXPECT_EQ(button->getDirectLevel()->value, 42);
    runWord(73, 250);
    EXPECT_EQ(button->getDirectLevel()->repeatInterval, 250);
    runWord(74, 5);
    // Ramp times are sent in tenths of a second and kept in milliseconds: 5 becomes 500.
    EXPECT_EQ(button->getLevelRamp(true), 500);
    // 656 * 100 = 65600 does not fit 16 bits, and 65600 - 65536 leaves 64.
    runWord(75, 656);
    EXPECT_EQ(button->getLevelRamp(false), 64) << "65600 in 16 bits";
    EXPECT_EQ(button->getLevelPort(), 1);
}

// The same as the master sends them.
TEST_F(ButtonCommands, CommandTextsReachTheButtonThroughTheDispatcher)
{
    // The address is set before realize; the texts below reach the button by this number alone.
    button->setParameterNoScale(Model::AddressCode, "901", nullptr);
    button->realize();
    AddressCommandReceiver receiver(AddressDispatcher::getInstance());
    CommandButton group(receiver);
    // Hides the fixture's run. The text is taken by value because the parser is given a writable
    // buffer.
    const auto run = [&](std::string text) {
        return group.parseCommand(1, CommandButton::key(text.c_str()), text.data(), text.size());
    };
    EXPECT_EQ(run("^GRU-901,5"), 1);
    EXPECT_EQ(button->getLevelRamp(true), 500);
    EXPECT_EQ(run("^GRD-901,656"), 1);
    EXPECT_EQ(button->getLevelRamp(false), 64);
    EXPECT_EQ(run("^BFB-901,Invert"), 1);
    EXPECT_EQ(button->getFeedbackType(), Button::Invert);
    EXPECT_EQ(run("^BPP-901,4"), 1);
    EXPECT_EQ(button->getPasswordLevel(), 4);
    EXPECT_EQ(run("^GDV-901,77"), 1);
    EXPECT_EQ(button->getDirectLevel()->value, 77);
    EXPECT_EQ(run("^APF-901,stanAni,Second,slide,2,30"), 1);
    // A plain flip has no further fields, so all that follows the action is the page name, comma
    // included. The animated one above is split at every comma.
    EXPECT_EQ(run("^APF-901,Show,Pop,up"), 1);
    ASSERT_EQ(flips().size(), 2u);
    EXPECT_EQ(flips()[1], (std::pair<uint32_t, std::string> { 3, "Pop,up" }));
    EXPECT_EQ((*button->getPageFlips().snapshot())[0]->transitionName, "slide");
    // Removal has to read the name the same way, or "Pop,up" would not match its entry.
    EXPECT_EQ(run("^DPF-901,show,Pop,up"), 1);
    EXPECT_EQ(flips().size(), 1u);
    EXPECT_EQ(run("^CPF-901"), 1);
    EXPECT_TRUE(button->getPageFlips().empty());
    EXPECT_EQ(run("^BSP-901,20,30,120,80"), 1);
    // The last two numbers are the right and bottom edges, not a size, and are stored inclusive:
    // 120 and 80 become 119 and 79, a button of 100 x 50.
    EXPECT_EQ(button->getRect(), (GfRect { 20, 30, 119, 79 }));
}

TEST_F(ButtonCommands, OtherIdsGoToTheModel)
{
    runWord(45, 0);
    EXPECT_FALSE(button->isVisible());
    // The value 1 would show the button again if this id were taken for the one above, so it has
    // to stay hidden.
    runWord(55, 1); // no element kind acts on it
    EXPECT_FALSE(button->isVisible());
}

} // namespace
