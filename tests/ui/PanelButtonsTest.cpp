/*
 * Checks how the panel finds things: buttons by page and button name, subpages by id or name,
 * button texts by address, and the popup it shows when memory runs low. The fixture fills the page
 * store with one page, one popup and one subpage, and the tests query or extend that store through
 * subject. Text lookups need a button that has been given its address and then realized, and with
 * several matches the answer depends on the page shown once the dispatchers are connected.
 */
#include "PanelFocusSupport.h"

#include "base/nVariant.h"
#include "event/LevelDispatcher.h"
#include "ui/panel/PanelText.h"

namespace {

class PanelButtonsTest : public panelfocustest::PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        addPage("Home", { "Lights", "Fans" });
        addPopup("Dialog", { "Ok" });
        auto sub = makePage("Row");
        addButton(*sub, "Play");
        // Stored under id 7, which leaves lower ids free for a test to put a subpage ahead of it.
        subject.pageStore().addSubpage(7, std::move(sub));
    }
};

struct FindRow {
    const char* name;
    const char* page;
    const char* button;
    const char* found; // "page", "page/button" or null
};

// Joins the filled panel with a table row, so each row runs as a test of its own on a fresh panel.
class PanelFindButtonTest : public PanelButtonsTest, public ::testing::WithParamInterface<FindRow> { };

TEST_P(PanelFindButtonTest, FindsByPagePopupOrSubpageName)
{
    Model* found = subject.pageStore().findButton(GetParam().page, GetParam().button);
    if (GetParam().found == nullptr) {
        EXPECT_EQ(found, nullptr);
        return;
    }
    ASSERT_NE(found, nullptr);
    std::string where(found->getName());
    // A button has its page, popup or subpage as parent and is written "Home/Fans". A page that
    // was found itself has no page above it and keeps its bare name.
    if (auto* page = dynamic_cast<Page*>(found->getParent())) {
        where = std::string(page->getName()) + "/" + where;
    }
    EXPECT_EQ(where, GetParam().found);
}

// In the last row "Ok" does exist, but on the Dialog popup, which shows that the search stays
// within the page named. The name of each row becomes part of the test's name, so it must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Rows, PanelFindButtonTest,
    ::testing::Values(FindRow { "PageNamedAsTheButtonIsThePage", "Home", "Home", "Home" },
        FindRow { "ButtonOfAPage", "Home", "Fans", "Home/Fans" },
        FindRow { "ButtonOfAPopup", "Dialog", "Ok", "Dialog/Ok" },
        FindRow { "ButtonOfASubpage", "Row", "Play", "Row/Play" }, FindRow { "EmptyPageName", "", "Fans", nullptr },
        FindRow { "EmptyButtonName", "Home", "", nullptr }, FindRow { "NoSuchPage", "Away", "Fans", nullptr },
        FindRow { "NoSuchButton", "Home", "Ok", nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelButtonsTest, SubpagesByIdAndName)
{
    auto again = makePage("Row");
    Page* later = again.get();
    subject.pageStore().addSubpage(3, std::move(again));
    // Both subpages are called "Row". The one with id 3 is found although it was added after the
    // one with id 7.
    EXPECT_EQ(subject.pageStore().getSubpageByName("Row"), later); // id order
    EXPECT_EQ(subject.pageStore().getSubpage(3), later);
    EXPECT_EQ(subject.pageStore().getSubpage(9), nullptr);
    // The whole name has to match; a beginning is not enough.
    EXPECT_EQ(subject.pageStore().getSubpageByName("Ro"), nullptr);
}

TEST_F(PanelButtonsTest, ButtonTextDropsCharactersAbove255)
{
    Page* home = subject.pageStore().getPage("Home");
    Model* fans = home->getButtons()[1];
    // The page's buttons registered when the page was entered.
    fans->setParameterNoScale(Model::AddressPort, "0", nullptr);
    fans->setParameterNoScale(Model::AddressCode, "41", nullptr);
    // Realized after port and code are set, so that the button is known under its full address.
    fans->realize();
    // The second character is 0xE9 and fits in one byte, so it stays. 0x4E2D and the last
    // character are above 255 and vanish without a substitute, leaving three bytes.
    fans->getState(1)->setText(L"A\u00e9\u4e2dB\U0001F600");

    GfString text = "unchanged";
    PanelText::getButtonText(text, 41, 1);
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(text,
        "A\xe9"
        "B");
    // A text set beforehand shows that a missing state, and below it an unknown address, leave the
    // caller's string alone instead of emptying it.
    text = "unchanged";
    PanelText::getButtonText(text, 41, 5);
    EXPECT_EQ(text, "unchanged");
    PanelText::getButtonText(text, 42, 1);
    EXPECT_EQ(text, "unchanged");
}

TEST_F(PanelButtonsTest, ButtonTextPrefersTheElementOnThePageShown)
{
    Page* other = addPage("Other", { "Clock" });
    Page* home = subject.pageStore().getPage("Home");
    // Both buttons get the same address, and each shows its own name, so the text returned tells
    // which of them was chosen.
    for (Model* button : { home->getButtons()[0], other->getButtons()[0] }) {
        button->setParameterNoScale(Model::AddressPort, "0", nullptr);
        button->setParameterNoScale(Model::AddressCode, "43", nullptr);
        button->realize();
        button->getState(0)->setText(GfWideString(button->getName().begin(), button->getName().end()));
    }
    ASSERT_TRUE(subject.flip("Home", true, false));
    GfString text;
    PanelText::getButtonText(text, 43, 0);
    EXPECT_EQ(text, "Clock"); // nothing counts as shown yet: the last one
    subject.connectDispatchers();
    PanelText::getButtonText(text, 43, 0);
    EXPECT_EQ(text, "Lights");
}

// Notes each level as port, level and value, so value 6 on level 12 of port 0 reads "0:12=6".
class LevelRecorder : public Router {
public:
    void levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification*) override
    {
        sent.push_back(std::to_string(port) + ":" + std::to_string(level) + "=" + std::to_string(value->toInt()));
    }
    std::vector<std::string> sent;
};

TEST_F(PanelButtonsTest, TheLowMemoryPopupOnlyWhenMemoryIsLow)
{
    addPage("__setup");
    Popup* warning = addPopup("Memory");
    ASSERT_TRUE(subject.flip("Home", true, false));
    LevelRecorder levels;
    LevelDispatcher::getInstance()->registerRouter(&levels, 0);
    bool low = false;
    // The check refers to the local flag, so changing the flag is enough to change the next
    // answer.
    subject.setLowMemoryCheck([&low] { return low; });

    subject.showLowMemoryPopup("Memory", 12);
    EXPECT_EQ(subject.currentPage()->getName(), "Home");
    low = true;
    subject.showLowMemoryPopup("Memory", 12);
    LevelDispatcher::getInstance()->unregisterRouter(&levels, 0);
    EXPECT_EQ(subject.currentPage()->getName(), "__setup");
    EXPECT_TRUE(subject.pageStore().getPage("__setup")->hasPopup(warning));
    // A single entry for two calls: the first, made while memory was fine, sent no level.
    EXPECT_EQ(levels.sent, (std::vector<std::string> { "0:12=6" }));
    // Must stop the test on failure, because front on an empty list is undefined.
    ASSERT_FALSE(subject.flipper().previousList().snapshot().empty());
    EXPECT_EQ(subject.flipper().previousList().snapshot().front()->getName(), "Home");
}

} // namespace
