/*
 * Places buttons and popups on a page and checks two views of the same stacking: the order of
 * drawing, from the bottom up, and the element found at a point, from the top down. The helper
 * that makes a child also gives it a view, and the hit test handed to findTarget is a plain
 * rectangle check, so the results depend on layers and lists alone.
 */
#include "ui/panel/PageStacking.h"
#include "PageTestSupport.h"

#include <gtest/gtest.h>

using namespace pagetest;

namespace {

// Hit when the point is inside the element's rectangle.
bool insideRect(Model& element, const EventPoint& point)
{
    const GfRect r = element.getRect();
    // Right and bottom belong to the rectangle, so an element 50 wide at 100 is hit from 100 to
    // 149.
    return point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom;
}

class PageStackingTest : public PageTest {
protected:
    std::unique_ptr<Button> child(Model* parent, int l, int t, int w, int h)
    {
        auto made = makeButton(parent, l, t, w, h);
        uitest::attachView(*made);
        return made;
    }
    PageStacking::Target at(int x, int y)
    {
        return PageStacking::findTarget(*page, EventPoint { x, y, 0 }, insideRect);
    }
};

TEST_F(PageStackingTest, VpButtonsAreAboveOrdinaryPopupsAndBelowModalOnes)
{
    auto button = child(page.get(), 0, 0, 400, 400);
    auto vp = child(page.get(), 100, 100, 50, 50);
    page->addButton(button.get());
    page->addExtraButton(vp.get());
    Popup* plain = makePopup("Plain", 50, 50, 200, 200);
    // The leading underscore makes this a system popup, which is drawn above the extra button
    // although Plain is not.
    Popup* keypad = makePopup("_keypad", 600, 0, 100, 100);
    page->attachPopup(plain, false);
    page->attachPopup(keypad, false);

    const std::vector<Model*> order = PageStacking::drawOrder(*page);
    EXPECT_EQ(order, (std::vector<Model*> { page.get(), button.get(), plain, vp.get(), keypad }));
    EXPECT_EQ(at(120, 120).element, vp.get());
    EXPECT_EQ(at(60, 60).element, plain);
    EXPECT_EQ(at(60, 60).popup, plain);
    EXPECT_EQ(at(10, 10).element, button.get());
    EXPECT_EQ(at(700, 300).element, page.get());

    // A modal popup: the "vp" button, the popups below and the page's
    // buttons get nothing; the system popup above it still does.
    Popup* modal = makePopup("Ask", 300, 300, 100, 100);
    modal->setModal(true);
    page->attachPopup(modal, false);
    // Showing the keypad again raises it over the modal popup, which had been put on top of it.
    page->attachPopup(keypad, false);
    EXPECT_TRUE(PageStacking::hasModalPopup(*page));
    // Under a modal popup a miss gives no element at all, not the page as it did before.
    EXPECT_EQ(at(120, 120).element, nullptr);
    EXPECT_EQ(at(10, 10).element, nullptr);
    EXPECT_EQ(at(650, 50).element, keypad);
    EXPECT_EQ(at(350, 350).element, modal);
    EXPECT_EQ(PageStacking::drawOrder(*page).back(), keypad);
}

// The two buttons overlap from 50 to 99, and at 60 the one added later wins. The button without a
// view covers all three points but lets them through, even though it is an extra button.
TEST_F(PageStackingTest, LaterButtonsAreOnTopAndViewlessOnesNeverHit)
{
    auto first = child(page.get(), 0, 0, 100, 100);
    auto second = child(page.get(), 50, 50, 100, 100);
    auto viewless = makeButton(page.get(), 0, 0, 300, 300);
    page->addButton(first.get());
    page->addButton(second.get());
    page->addExtraButton(viewless.get());
    EXPECT_EQ(at(60, 60).element, second.get());
    EXPECT_EQ(at(10, 10).element, first.get());
    EXPECT_EQ(at(250, 250).element, page.get());
}

TEST_F(PageStackingTest, PopupChildrenIncludingVpOnesAreHit)
{
    Popup* popup = makePopup("Pad", 100, 100, 300, 200);
    auto key = child(popup, 10, 10, 50, 50);
    auto vp = child(popup, 30, 30, 50, 50);
    popup->addButton(key.get());
    popup->addExtraButton(vp.get());
    page->attachPopup(popup, false);
    // The children sit relative to the popup at 100: the key covers 110 to 159 and the extra
    // button 130 to 179. So 115 meets just the key, while 140 lies in both and goes to the extra
    // button.
    EXPECT_EQ(at(115, 115).element, key.get());
    EXPECT_EQ(at(140, 140).element, vp.get());
    EXPECT_EQ(at(300, 250).element, popup);
    EXPECT_EQ(at(300, 250).popup, popup);
}

} // namespace
