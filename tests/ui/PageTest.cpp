/*
 * Drives pages and popups through the same calls as commands and project data do, and reads the
 * results from the models, the recording views and the strings sent to the master. The first group
 * follows popups being shown, hidden, raised and toggled on one page, where the list order is the
 * stacking order, topmost last. The second group sets parameters and checks geometry, child
 * placement, channel lookup and commands. Reading the strings with taken also empties the record,
 * so tests call it to forget their preparation.
 */
#include "PageTestSupport.h"
#include "event/CommandData.h"

#include <gtest/gtest.h>

using namespace pagetest;

namespace {

class PagePopups : public PageTest { };

// Showing B first hides A because both are in G, and the strings prove the order: the hide of A is
// reported before the show of B.
TEST_F(PagePopups, GroupMemberHidesTheOtherBeforeItShows)
{
    Popup* a = makePopup("A", 10, 10, 100, 100, "G");
    Popup* b = makePopup("B", 20, 20, 100, 100, "G");
    page->attachPopup(a, true);
    page->attachPopup(b, true);
    EXPECT_EQ(page->shownPopups(), std::vector<Popup*> { b });
    EXPECT_EQ(master.taken(), (std::vector<std::string> { "1:@PPN-A;Main", "1:@PPF-A;Main", "1:@PPN-B;Main" }));
    EXPECT_FALSE(viewOf(a).isOnScreen());
    EXPECT_TRUE(viewOf(b).isOnScreen());

    // Topmost already: no string, no group closing, only the timeout restarts.
    const int resets = viewOf(b).resets.load();
    page->attachPopup(b, true);
    EXPECT_TRUE(master.taken().empty());
    EXPECT_EQ(viewOf(b).resets.load(), resets + 1);
}

// A is listed but lies under B, so showing it again is more than a timeout restart: it moves to
// the end of the list, gets the focus and is reported once more.
TEST_F(PagePopups, CoveredPopupIsRaisedAndNotifiedAgain)
{
    Popup* a = makePopup("A", 10, 10, 100, 100);
    Popup* b = makePopup("B", 20, 20, 100, 100);
    page->attachPopup(a, true);
    page->attachPopup(b, true);
    master.taken();
    page->attachPopup(a, true);
    EXPECT_EQ(page->shownPopups(), (std::vector<Popup*> { b, a }));
    EXPECT_EQ(master.taken(), std::vector<std::string> { "1:@PPN-A;Main" });
    EXPECT_EQ(pagePanel.focus.load(), a);
    EXPECT_TRUE(page->isTopPopup(a));
}

// The keyboard is silent because of its leading underscore, even with tracking on. Lights would be
// reported, so only the switched-off tracking keeps it quiet.
TEST_F(PagePopups, NotifyStringsOnlyForUserPopupsWithPageTracking)
{
    Popup* keyboard = makePopup("_keyboard", 0, 0, 100, 100);
    Popup* lights = makePopup("Lights", 0, 0, 100, 100);
    page->attachPopup(keyboard, true);
    page->detachPopup(keyboard, false, true);
    EXPECT_TRUE(master.taken().empty());
    pagePanel.track.store(false);
    page->attachPopup(lights, true);
    page->detachPopup(lights, false, true);
    EXPECT_TRUE(master.taken().empty());
}

TEST_F(PagePopups, HidingAPopupNotShownStillClosesItsGroup)
{
    Popup* a = makePopup("A", 0, 0, 100, 100, "G");
    Popup* b = makePopup("B", 0, 0, 100, 100, "G");
    Popup* loner = makePopup("C", 0, 0, 100, 100);
    page->attachPopup(a, true);
    page->attachPopup(loner, true);
    master.taken();
    // The call returns false as B was not on the page, yet the group passed along with it is
    // closed: A goes, while the popup without a group stays.
    EXPECT_FALSE(page->detachPopup(b, true, true));
    EXPECT_EQ(page->shownPopups(), std::vector<Popup*> { loner });
    EXPECT_EQ(master.taken(), std::vector<std::string> { "1:@PPF-A;Main" });
    // An empty group closes nothing.
    page->closePopupGroup(GfString(), nullptr, true);
    EXPECT_TRUE(page->hasPopup(loner));
}

// Two hides are reported in list order, so A, shown first and lying lowest, goes before B.
TEST_F(PagePopups, ClearHidesEveryPopupLowestFirst)
{
    Popup* a = makePopup("A", 0, 0, 100, 100);
    Popup* b = makePopup("B", 0, 0, 100, 100);
    page->attachPopup(a, true);
    page->attachPopup(b, true);
    master.taken();
    page->clearPopups(true);
    EXPECT_TRUE(page->shownPopups().empty());
    EXPECT_EQ(master.taken(), (std::vector<std::string> { "1:@PPF-A;Main", "1:@PPF-B;Main" }));
    EXPECT_EQ(page->getTopPopup(), nullptr);
}

// Leaving the page removes the modal popup and reports its hide, but a plain popup stays listed
// for the return.
TEST_F(PagePopups, LeavingHidesModalPopupsAndComingBackRestoresPositions)
{
    Popup* modal = makePopup("Ask", 100, 100, 200, 100);
    modal->setModal(true);
    Popup* plain = makePopup("Plain", 300, 200, 100, 100);
    page->attachPopup(plain, true);
    page->attachPopup(modal, true);
    // Only stored here; the popup still stands at 300, 200 until the page becomes current again
    // and puts it at 50, 60.
    page->storePopupPosition(plain, GfPoint { 50, 60 });
    master.taken();

    page->setCurrent(false);
    EXPECT_EQ(page->shownPopups(), std::vector<Popup*> { plain });
    EXPECT_EQ(master.taken(), std::vector<std::string> { "1:@PPF-Ask;Main" });
    // Listed, but a page that is not current shows nothing.
    Popup* later = makePopup("Later", 0, 0, 100, 100);
    page->attachPopup(later, false);
    EXPECT_TRUE(page->hasPopup(later));
    EXPECT_FALSE(viewOf(later).isOnScreen());

    page->setCurrent(true);
    EXPECT_EQ(plain->getRect().left, 50);
    EXPECT_EQ(plain->getRect().top, 60);
    // A popup with no stored position keeps the place it was made with.
    EXPECT_EQ(later->getRect().left, 0);
}

TEST_F(PagePopups, ToggleWhileHidingShowsAgain)
{
    Popup* a = makePopup("A", 300, 100, 200, 100);
    // With an effect and a time above zero the hide takes a while, which is the state that the
    // second toggle has to meet.
    setNumber(*a, Page::HideEffect, 1);
    setNumber(*a, Page::HideTime, 5);
    page->attachPopup(a, false);
    page->togglePopup(a, false, false);
    ASSERT_TRUE(a->isHidingOn(page.get()));
    // A popup on its way out counts as not shown, so the toggle shows it. The running hide is
    // given up and the effect goes back to idle instead of finishing later and removing the popup.
    page->togglePopup(a, false, false);
    EXPECT_FALSE(a->isHidingOn(page.get()));
    EXPECT_TRUE(page->hasPopup(a));
    EXPECT_EQ(a->effect().state, static_cast<uint32_t>(Popup::Idle));
}

TEST_F(PagePopups, StoredGroupPositionWinsForDraggableMembers)
{
    Popup* a = makePopup("A", 10, 10, 100, 100, "G");
    Popup* b = makePopup("B", 20, 20, 100, 100, "G");
    a->setDraggable(true);
    page->attachPopup(a, false);
    // The position belongs to the group and not to a popup, so B finds it too as soon as it can be
    // dragged, although it was never shown.
    page->storeGroupPosition(GfString("G"), GfPoint { 200, 150 });
    EXPECT_TRUE(page->hasStoredPosition(a));
    EXPECT_FALSE(page->hasStoredPosition(b)); // not draggable
    b->setDraggable(true);
    EXPECT_EQ(page->getStoredPosition(b).x, 200);
    // An empty group name stores nothing, so the 200 from before is still there.
    page->storeGroupPosition(GfString(), GfPoint { 1, 1 });
    EXPECT_EQ(page->getStoredPosition(a).x, 200);
}

class PageModel : public PageTest { };

// An unknown token and one that only popups use are both accepted with true and change nothing, so
// the left edge stays 0. Width 640 ends at 639 because the right edge is part of the rectangle.
TEST_F(PageModel, TokensSetNameGeometryAndCodes)
{
    Page made(timers);
    made.setParameterNoScale(Page::PageName, "Kitchen", nullptr);
    setNumber(made, Page::PageWidth, 640);
    setNumber(made, Page::PageHeight, 400);
    setNumber(made, Page::PageChannel, 12);
    setNumber(made, Page::PageAddressPort, 3);
    EXPECT_TRUE(made.setParameterNoScale(99, "x", nullptr));
    EXPECT_TRUE(made.setParameterNoScale(Page::PageLeft, "50", nullptr)); // popups only
    EXPECT_EQ(made.getName(), "Kitchen");
    EXPECT_EQ(made.getRect(), (GfRect { 0, 0, 639, 399 }));
    EXPECT_EQ(made.getChannelCode(), 12);
    EXPECT_EQ(made.getAddressPort(), 3);
    EXPECT_TRUE(made.isUserPage());
    EXPECT_FALSE(made.isSystemPage());
}

struct ClipRow {
    const char* name;
    bool popup;
    int width;
    int height;
    GfRect expected;
};

class PageClip : public PageTest, public ::testing::WithParamInterface<ClipRow> { };

// A page is widened and heightened to fill the screen of 1024 by 600, but it is not cut down, and
// a popup is left alone. So 800 by 480 ends at 1023, 599, and 1280 by 800 still ends at 1279, 799.
TEST_P(PageClip, ToScreen)
{
    panel.width = 1024;
    panel.height = 600;
    // The popup is held as a Page, so clipToScreen is called through the base class for both
    // kinds.
    std::unique_ptr<Page> made = GetParam().popup ? std::make_unique<Popup>(timers) : std::make_unique<Page>(timers);
    setNumber(*made, Page::PageWidth, GetParam().width);
    setNumber(*made, Page::PageHeight, GetParam().height);
    made->clipToScreen();
    EXPECT_EQ(made->getRect(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageClip,
    ::testing::Values(ClipRow { "SmallPageGrows", false, 800, 480, { 0, 0, 1023, 599 } },
        ClipRow { "LargePageKeepsItsSize", false, 1280, 800, { 0, 0, 1279, 799 } },
        ClipRow { "PopupKeepsItsSize", true, 300, 200, { 0, 0, 299, 199 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageModel, ChildrenListsAndChannelLookup)
{
    auto first = makeButton(page.get(), 10, 10, 50, 50);
    auto second = makeButton(page.get(), 20, 20, 50, 50);
    auto extra = makeButton(page.get(), 30, 30, 50, 50);
    setNumber(*first, Model::ChannelCode, 7);
    setNumber(*second, Model::ChannelCode, 7);
    setNumber(*extra, Model::ChannelCode, 9);
    page->addButton(first.get());
    page->addButton(second.get());
    page->addExtraButton(extra.get());
    // Two buttons share channel 7 and the one added later is found. Extra buttons are searched as
    // well, though they are kept in a list of their own, and an unused channel gives null.
    EXPECT_EQ(page->findButtonByChannel(7), second.get());
    EXPECT_EQ(page->findButtonByChannel(9), extra.get());
    EXPECT_EQ(page->findButtonByChannel(3), nullptr);
    EXPECT_EQ(page->getButtons().size(), 2u);
    EXPECT_EQ(page->getExtraButtons(), std::vector<Model*> { extra.get() });
}

TEST_F(PageModel, PopupChildrenArePlacedRelativeToThePopup)
{
    Popup* popup = makePopup("P", 100, 50, 300, 200);
    auto child = makeButton(popup, 10, 20, 50, 30);
    auto extra = makeButton(popup, 0, 0, 40, 40);
    popup->addButton(child.get());
    popup->addExtraButton(extra.get());
    // The popup's corner is added to the child's: 100 + 10 gives 110, 50 + 20 gives 70, and 50 by
    // 30 then ends at 159, 99.
    EXPECT_EQ(child->getRect(), (GfRect { 110, 70, 159, 99 }));
    EXPECT_EQ(extra->getRect(), (GfRect { 100, 50, 139, 89 }));
    popup->moveTo(GfPoint { 200, 100 });
    EXPECT_EQ(child->getRect(), (GfRect { 210, 120, 259, 149 }));
    EXPECT_EQ(extra->getRect(), (GfRect { 200, 100, 239, 139 }));
    // moveTo carries the children along but leaves the home position alone, whereas moveBy shifts
    // home too, here from 100 to 0.
    EXPECT_EQ(popup->getHome().x, 100);
    popup->moveBy(-100, -50);
    EXPECT_EQ(popup->getHome().x, 0);
    EXPECT_EQ(child->getRect().left, 110);
}

TEST_F(PageModel, PopupCommandsChangeTheNextShowAndHide)
{
    Popup* popup = makePopup("P", 0, 0, 100, 100);
    CommandData data;
    // Clearing comes first because it would wipe what is set after it; the two words left at 0 are
    // the unused ones.
    const auto run = [&](uint32_t id, uint16_t first, uint16_t second = 0) {
        data.clear();
        data.id = id;
        data.record<CmdWordsRecord>() = { { first, second, 0, 0 } };
        popup->executeCommand(data);
    };
    run(Popup::SetModal, 1);
    run(Popup::SetShowEffect, 3);
    run(Popup::SetShowTime, 7);
    run(Popup::SetShowPosition, 640, 10);
    run(Popup::SetHidePosition, 5, 6);
    run(Popup::SetResetPosition, 1);
    run(Popup::SetTimeout, 30);
    // An unknown command must pass without touching the settings checked below.
    run(999, 5);
    const Popup::Settings settings = popup->getSettings();
    EXPECT_TRUE(popup->isModal());
    // Making the popup modal also puts it in the top layer, with no command of its own for that.
    EXPECT_TRUE(popup->isTopLayer());
    EXPECT_EQ(settings.showEffect, 3u);
    EXPECT_EQ(settings.showTime, 7u);
    EXPECT_EQ(settings.showLocX, 640);
    EXPECT_EQ(settings.hideLocY, 6);
    EXPECT_EQ(settings.resetPos, 1u);
    EXPECT_EQ(popup->getTimeout(), 30u);
}

// The factors are in 256ths, the first for x and the second for y. 101 * 384 / 256 is 151.5 and
// becomes 151; 101 * 128 / 256 is 50.5 and becomes 50. The factor of the other axis is 256 in the
// first call, which leaves a value unchanged.
TEST_F(PageModel, ScaledSlideLinesDropTheFraction)
{
    Popup popup(timers);
    popup.setParameter(Page::ShowLocX, "101", nullptr, 384, 256);
    popup.setParameter(Page::HideLocY, "101", nullptr, 256, 128);
    EXPECT_EQ(popup.getSettings().showLocX, 151);
    EXPECT_EQ(popup.getSettings().hideLocY, 50);
}

} // namespace
