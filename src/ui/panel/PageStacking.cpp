/*
 * Builds the bottom-to-top drawing order of a page and finds the element under a touch by walking
 * the same layers from the top down. Both work on one copy of the shown popups, split by
 * isTopLayer into those below and those above the page's extra buttons. The caller's hit test
 * decides each match, and is asked only about elements that have a view.
 */
#include "ui/panel/PageStacking.h"

#include "ui/panel/Page.h"
#include "ui/panel/Popup.h"

namespace {

bool isHit(Model& element, const EventPoint& point, const PageStacking::HitTest& hit)
{
    return element.getView() && hit(element, point);
}

// Later children are drawn over earlier ones, so the last one hit is the one seen at that point.
Model* lastHit(const std::vector<Model*>& children, const EventPoint& point, const PageStacking::HitTest& hit)
{
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (isHit(**it, point, hit))
            return *it;
    }
    return nullptr;
}

void appendPopups(std::vector<Model*>& order, const std::vector<Popup*>& popups, bool topLayer)
{
    for (Popup* popup : popups) {
        if (popup->isTopLayer() != topLayer)
            continue;
        order.push_back(popup);
        order.insert(order.end(), popup->getButtons().begin(), popup->getButtons().end());
        order.insert(order.end(), popup->getExtraButtons().begin(), popup->getExtraButtons().end());
    }
}

} // namespace

std::vector<Model*> PageStacking::drawOrder(const Page& page)
{
    const std::vector<Popup*> popups = page.shownPopups();
    std::vector<Model*> order { const_cast<Page*>(&page) };
    order.insert(order.end(), page.getButtons().begin(), page.getButtons().end());
    appendPopups(order, popups, false);
    order.insert(order.end(), page.getExtraButtons().begin(), page.getExtraButtons().end());
    appendPopups(order, popups, true);
    return order;
}

bool PageStacking::hasModalPopup(const Page& page)
{
    for (Popup* popup : page.shownPopups()) {
        if (popup->isModal())
            return true;
    }
    return false;
}

// Expects that the popup itself was hit already: when no child matches, the popup is the element.
PageStacking::Target PageStacking::findInPopup(Popup& popup, const EventPoint& point, const HitTest& hit)
{
    Model* element = lastHit(popup.getExtraButtons(), point, hit);
    if (!element)
        element = lastHit(popup.getButtons(), point, hit);
    return { element ? element : &popup, &popup };
}

PageStacking::Target PageStacking::findTarget(Page& page, const EventPoint& point, const HitTest& hit)
{
    const std::vector<Popup*> popups = page.shownPopups();
    // Modal popups are in the top layer: past this walk none is shown.
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        Popup* popup = *it;
        if (!popup->isTopLayer())
            continue;
        if (isHit(*popup, point, hit))
            return findInPopup(*popup, point, hit);
        // Popups above the modal one were tried before it, so the touch ends here with a null
        // element and a null popup.
        if (popup->isModal())
            return {};
    }
    if (Model* element = lastHit(page.getExtraButtons(), point, hit))
        return { element, nullptr };
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        if (!(*it)->isTopLayer() && isHit(**it, point, hit))
            return findInPopup(**it, point, hit);
    }
    Model* element = lastHit(page.getButtons(), point, hit);
    // The page is not hit-tested: it takes what nothing above it matched.
    return { element ? element : &page, nullptr };
}
