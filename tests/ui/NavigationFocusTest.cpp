/*
 * Runs the NavigationFocus template on small fake pages and models, so that its rules can be
 * tested without a panel or views. The fakes offer the members the template needs, and FakeHooks
 * tells it which page a model is on, whether a page is a modal popup and which page is current.
 * The fixture links one page and one modal popup; a test changes a few flags, asks for a switch,
 * and reads the result and the focused flags.
 */
#include "ui/panel/NavigationFocus.h"

#include "base/GfString.h"

#include <gtest/gtest.h>

namespace {

struct NavPage;

struct NavModel {
    NavPage* parent = nullptr;
    bool enabled = true;
    bool neighbors = true;
    bool takes = true;
    bool focused = false;

    bool hasNavNeighbors() const { return neighbors; }
    bool isEnabled() const { return enabled; }
    bool canTakeNavFocus() const { return takes; }
    bool hasNavFocus() const { return focused; }
    void gotNavFocus() { focused = true; }
    void lostNavFocus(bool) { focused = false; }
};

struct NavPage {
    explicit NavPage(const char* n)
        : name(n)
    {
    }
    const GfString& getName() const { return name; }
    NavModel* getCurrentNavFocusModel() const { return current; }
    NavModel* getDefaultNavFocusModel() const { return fallback; }
    NavPage* getFocusablePopup() const { return popup; }
    // With no fallback set, this leaves the page without a current model.
    void resetNavFocus() { current = fallback; }

    GfString name;
    NavModel* current = nullptr;
    NavModel* fallback = nullptr;
    NavPage* popup = nullptr;
    bool modal = false;
};

class FakeHooks : public NavigationFocusHooks<NavPage, NavModel> {
public:
    NavPage* pageOf(NavModel* model) override { return model->parent; }
    bool isModalPopup(NavPage* page) override { return page->modal; }
    NavPage* currentPage() override { return current; }
    NavPage* current = nullptr;
};

class NavigationFocusTest : public ::testing::Test {
protected:
    NavigationFocusTest()
    {
        pageButton.parent = &page;
        pageDefault.parent = &page;
        popupButton.parent = &popup;
        // The page's current model and its default are different, so a test can tell which was
        // chosen; on the popup they are the same.
        page.current = &pageButton;
        page.fallback = &pageDefault;
        popup.current = &popupButton;
        popup.fallback = &popupButton;
        popup.modal = true;
        hooks.current = &page;
    }

    NavPage page { "main" };
    NavPage popup { "dialog" };
    NavModel pageButton, pageDefault, popupButton;
    FakeHooks hooks;
    // Built on hooks, so it has to stay declared after it.
    NavigationFocus<NavPage, NavModel> focus { hooks };
};

TEST_F(NavigationFocusTest, FocusCannotLeaveAModalPopupExceptByAPageSwitch)
{
    focus.setFocusPage(&popup);
    popupButton.focused = true;
    // The refused switch must leave the popup's button focused. Only the page switch below gets
    // out, and it lands on the page's current model.
    EXPECT_FALSE(focus.switchNavFocusToModel(&pageButton, 1, false));
    EXPECT_TRUE(popupButton.focused);
    EXPECT_TRUE(focus.switchNavFocusToPage(&page));
    EXPECT_TRUE(pageButton.focused);
    EXPECT_FALSE(popupButton.focused);
}

TEST_F(NavigationFocusTest, ADisabledTargetFallsBackToItsPagesDefault)
{
    pageButton.enabled = false;
    EXPECT_TRUE(focus.switchNavFocusToModel(&pageButton, 2, false));
    EXPECT_FALSE(pageButton.focused);
    EXPECT_TRUE(pageDefault.focused);
}

TEST_F(NavigationFocusTest, AModelThatRefusesDropsTheFocusItHeld)
{
    pageButton.takes = false;
    pageButton.focused = true;
    // Without a default there is nothing to fall back to, so the switch fails and the refusing
    // model loses its focus as well.
    page.fallback = nullptr;
    EXPECT_FALSE(focus.switchNavFocusToModel(&pageButton, 2, false));
    EXPECT_FALSE(pageButton.focused);
}

TEST_F(NavigationFocusTest, AShownFocusablePopupTakesThePagesFocus)
{
    page.popup = &popup;
    EXPECT_TRUE(focus.switchNavFocusToPage(&page));
    EXPECT_EQ(focus.focusPage(), &page); // the current page until the model's event
    // The focus went to the popup's current model, past pageButton on the page that was asked for.
    EXPECT_TRUE(popupButton.focused);
}

TEST_F(NavigationFocusTest, TheSameModelOrNoModelChangesNothing)
{
    focus.setFocusPage(&page);
    // pageButton is already the current model of the focus page, so there is nothing to switch.
    EXPECT_FALSE(focus.switchNavFocusToModel(&pageButton, 1, false));
    EXPECT_FALSE(focus.switchNavFocusToModel(nullptr, 1, false));
    page.current = nullptr;
    // The page still has a default, but a page switch doesn't turn to it when there is no current
    // model.
    EXPECT_FALSE(focus.switchNavFocusToPage(&page));
}

} // namespace
