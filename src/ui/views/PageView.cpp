/*
 * Walks a page's two child lists and its shown popups to draw them, find the view under a point,
 * pick a scroll target, hand out video windows and switch the tree on or off screen. Drawing runs
 * through the lists forwards; the scroll, video and media walks run backwards, so that later
 * elements come first. Popups take part through their own views, which run the same methods on
 * their own children. The input focus is one atomic pointer, which moveFocus swaps and the
 * sendToFocus methods read.
 */
#include "ui/views/PageView.h"

#include "base/Logger.h"
#include "graphics/GfGraphic.h"
#include "graphics/GfPainter.h"
#include "ui/panel/Page.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/panel/PageStacking.h"
#include "ui/panel/Popup.h"

#include <algorithm>

namespace {

std::unique_ptr<ModelView> makePageView(Page& page)
{
    return std::make_unique<PageView>(&page);
}

} // namespace

PageView::PageView(Page* page)
    : ButtonView(page, nullptr)
    , m_page(page)
{
}

PageView::~PageView() = default;

void PageView::install()
{
    Page::setViewFactory(makePageView);
}

View* PageView::viewOf(Model* model)
{
    // Null comes out for a null model, for one without a view and for a view that is not a View,
    // so callers test the result.
    return model ? dynamic_cast<View*>(model->getView()) : nullptr;
}

std::vector<View*> PageView::childViews() const
{
    std::vector<View*> views;
    // The order here is also the focus order: setFocusView takes the first focusable view of this
    // list and nextFocusable steps through it.
    for (const std::vector<Model*>* list : { &m_page->getButtons(), &m_page->getExtraButtons() }) {
        for (Model* child : *list) {
            if (View* view = viewOf(child))
                views.push_back(view);
        }
    }
    return views;
}

bool PageView::hitTest(const GfPoint& p)
{
    // The edges are inclusive: with left 0 and right 799, x = 799 hits and x = 800 misses.
    return isOnScreen() && p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

void PageView::drawChildren(GfPainter& painter, const std::vector<Model*>& children)
{
    const GfRect clip = painter.getClip();
    const GfGraphic* graphic = GfGraphic::getInstance();
    for (Model* child : children) {
        if (graphic->isStopping())
            return;
        View* view = viewOf(child);
        if (view && view->intersects(clip))
            view->draw(painter);
    }
}

void PageView::draw(GfPainter& painter)
{
    if (PagePanelInterface::get()->flipsLocked())
        return;
    ButtonView::draw(painter);
    drawChildren(painter, m_page->getButtons());
    // Both popup passes use this one copy, so a change of the page's list between them does not
    // affect this draw.
    const std::vector<Popup*> popups = m_page->shownPopups();
    drawPopups(painter, popups, false);
    drawChildren(painter, m_page->getExtraButtons());
    drawPopups(painter, popups, true);
}

void PageView::drawPopups(GfPainter& painter, const std::vector<Popup*>& popups, bool topLayer)
{
    const GfGraphic* graphic = GfGraphic::getInstance();
    for (Popup* popup : popups) {
        if (graphic->isStopping())
            return;
        // There is no clip test here, unlike in drawChildren: PopupView::draw makes its own and
        // has to run even outside the clip, because it reports effect steps as drawn.
        if (View* view = viewOf(popup); view && popup->isTopLayer() == topLayer)
            view->draw(painter);
    }
}

bool PageView::setOnScreen(bool on)
{
    // Set before the tree is switched, so whatever the children's switching runs already finds
    // this view recorded.
    if (on)
        PagePanelInterface::get()->setLastOnScreenView(this);
    // The answer is true when the page, a child or a popup returned true. In the loops the call
    // stands left of ||, so it runs even when result is already true; the other way round, the
    // first true would leave the later views unswitched.
    bool result = View::setOnScreen(on);
    for (Model* child : m_page->getButtons()) {
        if (View* view = viewOf(child))
            result = view->setOnScreen(on) || result;
    }
    for (Popup* popup : m_page->shownPopups()) {
        if (View* view = viewOf(popup))
            result = view->setOnScreen(on) || result;
    }
    for (Model* child : m_page->getExtraButtons()) {
        if (View* view = viewOf(child))
            result = view->setOnScreen(on) || result;
    }
    // Comes last, when the page, its children and its popups have been switched on; going off
    // plays nothing.
    if (on)
        playStateSound();
    return result;
}

void PageView::setEffect(bool effect)
{
    Logger::Instance()->Log(
        LogCat::Page, LogLevel::Diag, "PageView::setEffect(%d) %s", effect ? 1 : 0, m_page->getName().c_str());
    View::setEffect(effect);
    for (Model* child : m_page->getButtons()) {
        if (View* view = viewOf(child))
            view->setEffect(effect);
    }
    // A popup's view runs this same method, so the flag reaches the popup's children too.
    for (Popup* popup : m_page->shownPopups()) {
        if (View* view = viewOf(popup))
            view->setEffect(effect);
    }
    for (Model* child : m_page->getExtraButtons()) {
        if (View* view = viewOf(child))
            view->setEffect(effect);
    }
}

void PageView::finishTextEntry()
{
    for (View* view : childViews())
        view->finishTextEntry();
}

void PageView::abandonTextEntry()
{
    for (View* view : childViews())
        view->abandonTextEntry();
}

bool PageView::hasModalPopup() const
{
    return PageStacking::hasModalPopup(*m_page);
}

void PageView::findTarget(const GfPoint& p, View** target, View** handler)
{
    const auto hit = [](Model& element, const EventPoint& point) {
        View* view = viewOf(&element);
        return view && view->hitTest(GfPoint { point.x, point.y });
    };
    // PageStacking decides which elements are asked and in what order; the lambda only tells
    // whether an element's view contains the point, so one without a view does not count as hit.
    const PageStacking::Target found = PageStacking::findTarget(*m_page, EventPoint { p.x, p.y, 0 }, hit);
    *target = nullptr;
    *handler = nullptr;
    if (!found.element)
        return;
    if (found.popup) {
        // The popup's view decides, so that a subpage viewer on it takes
        // its touch at once as it does on a page.
        if (auto* popupView = dynamic_cast<PageView*>(viewOf(found.popup))) {
            popupView->findTarget(p, target, handler);
            return;
        }
    }
    // The page itself can be the element found, and is then both target and handler. For a subpage
    // viewer the handler is the marker from subpageHandler(), made from -1: it may be compared but
    // not called through.
    View* view = found.element == m_page ? this : viewOf(found.element);
    *target = view;
    *handler = view && view != this && view->isSubpageViewer() ? subpageHandler() : this;
}

bool PageView::findScrollTarget(View** target)
{
    const std::vector<Popup*> popups = m_page->shownPopups();
    const auto scrolls = [target](const std::vector<Model*>& list) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if ((*it)->acceptsScroll() && viewOf(*it)) {
                *target = viewOf(*it);
                return true;
            }
        }
        return false;
    };
    const auto popupScrolls = [&](bool topLayer) {
        for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
            auto* view = dynamic_cast<PageView*>(viewOf(*it));
            // A popup that finds nothing still writes itself to target. That does no harm, since a
            // later find or the fallback to the page at the end overwrites it.
            if ((*it)->isTopLayer() == topLayer && view && view->findScrollTarget(target))
                return true;
        }
        return false;
    };
    // Short-circuiting makes this the search order: top-layer popups, the extra buttons unless a
    // modal popup is shown, the other popups, then the buttons.
    if (popupScrolls(true) || (!hasModalPopup() && scrolls(m_page->getExtraButtons())) || popupScrolls(false)
        || scrolls(m_page->getButtons()))
        return true;
    *target = this;
    return false;
}

// The one used array goes through every call: extra buttons, popups, buttons and last the page
// itself. A view therefore sees what the ones before it marked, and changing the order changes who
// comes first.
void PageView::placeVideoWindows(bool used[c_videoWindowCount])
{
    const auto place = [used](const std::vector<Model*>& list) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (View* view = viewOf(*it))
                view->placeVideoWindow(used);
        }
    };
    place(m_page->getExtraButtons());
    const std::vector<Popup*> popups = m_page->shownPopups();
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        if (auto* view = dynamic_cast<PageView*>(viewOf(*it)))
            view->placeVideoWindows(used);
    }
    place(m_page->getButtons());
    placeVideoWindow(used);
}

bool PageView::updateMediaFills()
{
    // Ends at the first view whose updateMedia returns true, so a call gets at most one such
    // answer and the views behind it are not asked.
    const auto update = [](const std::vector<Model*>& list) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            View* view = viewOf(*it);
            if (view && view->updateMedia())
                return true;
        }
        return false;
    };
    if (update(m_page->getExtraButtons()))
        return true;
    const std::vector<Popup*> popups = m_page->shownPopups();
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        auto* view = dynamic_cast<PageView*>(viewOf(*it));
        if (view && view->updateMediaFills())
            return true;
    }
    return update(m_page->getButtons());
}

bool PageView::hasFocusableChild() const
{
    const std::vector<View*> views = childViews();
    return std::any_of(views.begin(), views.end(), [](View* view) { return view->canTakeFocus(); });
}

void PageView::moveFocus(View* to)
{
    // The swap comes first, so the pointer already names the new view when the old one loses the
    // focus. If both are the same view, its focus is taken off and set again.
    View* old = m_focusView.exchange(to);
    if (old)
        old->setFocus(false);
    if (to)
        to->setFocus(true);
}

void PageView::setFocusView(View* view)
{
    if (view && view == m_focusView.load())
        return;
    // Null asks for the first focusable child. With none, null goes on to moveFocus, which then
    // only takes the focus from the old view.
    if (!view) {
        for (View* child : childViews()) {
            if (child->canTakeFocus()) {
                view = child;
                break;
            }
        }
    }
    moveFocus(view);
}

void PageView::releaseFocusView(View* view)
{
    View* current = m_focusView.load();
    // Null releases whichever view holds the focus. A given view releases only itself, so one that
    // has already lost the focus cannot take it from its successor.
    if (!current || (view && view != current))
        return;
    current->setFocus(false);
    m_focusView.store(nullptr);
}

View* PageView::nextFocusable(View* from, bool forwards) const
{
    std::vector<View*> views = childViews();
    std::erase_if(views, [](View* view) { return !view->canTakeFocus(); });
    if (views.empty())
        return nullptr;
    // With focusable views A, B, C, forwards from B gives C and from C wraps to A. Backwards the
    // list is C, B, A, so B gives A and A wraps to C.
    if (!forwards)
        std::reverse(views.begin(), views.end());
    auto at = std::find(views.begin(), views.end(), from);
    // The step ++at is taken only when from was found, as end() must not be advanced. A null or
    // unfocusable from gets the front of the list, and a sole focusable view gets itself back.
    if (at == views.end() || ++at == views.end())
        return views.front();
    return *at;
}

void PageView::focusNext()
{
    View* chosen = nextFocusable(m_focusView.load(), true);
    // With a single focusable view, chosen is the current one; the test keeps its focus from being
    // dropped and set again.
    if (chosen && chosen != m_focusView.load())
        moveFocus(chosen);
}

void PageView::focusPrevious()
{
    View* chosen = nextFocusable(m_focusView.load(), false);
    if (chosen && chosen != m_focusView.load())
        moveFocus(chosen);
}

View* PageView::previousFocusable(View* from) const
{
    // Null means that no child can take the focus, and the caller then gets its own view back.
    View* chosen = nextFocusable(from, false);
    return chosen ? chosen : from;
}

View* PageView::nextFocusView(View* from) const
{
    View* chosen = nextFocusable(from, true);
    return chosen ? chosen : from;
}

void PageView::sendToFocus(uint32_t channel, uint32_t state, const GfString& text)
{
    Logger::Instance()->Log(LogCat::TextArea, LogLevel::Diag, "PageView::sendToFocus c=%u s=%u me=%s", channel, state,
        m_page->getName().c_str());
    // State 0 is the release. The four channels below act on it and swallow the push, so neither
    // half reaches the focus view.
    const bool release = state == 0;
    switch (channel) {
    case c_abortChannel:
        if (release)
            abandonTextEntry();
        return;
    case c_submitChannel:
        if (release)
            finishTextEntry();
        return;
    case c_nextChannel:
        if (release)
            focusNext();
        return;
    case c_previousChannel:
        if (release)
            focusPrevious();
        return;
    default:
        break;
    }
    const int code = static_cast<int>(channel);
    if (!release) {
        View* focus = m_focusView.load();
        // Stored even when null: a push made without a focus view must not leave an earlier view
        // behind to receive its release.
        m_pressedView.store(focus);
        if (focus)
            focus->userInput(code, 1, text);
    } else if (View* pressed = m_pressedView.exchange(nullptr)) {
        // The exchange has emptied m_pressedView, so a second release without a push in between
        // goes nowhere.
        pressed->userInput(code, static_cast<int>(state), text);
    }
}

void PageView::sendToFocusKey(KeyboardEvent& key, int state)
{
    Logger::Instance()->Log(LogCat::TextArea, LogLevel::Diag, "PageView::sendToFocusKey s=%d", state);
    // Keys go to the view that has the focus at this moment, whatever the state; m_pressedView
    // plays no part, unlike in sendToFocus.
    if (View* view = m_focusView.load())
        view->userInputKey(key, state);
}

void PageView::sendToFocusColor(int code, uint32_t colour)
{
    if (View* view = m_focusView.load())
        view->colorInput(code, colour);
}

void PageView::sendToFocusLevel(int code, int value)
{
    if (View* view = m_focusView.load())
        view->levelInput(code, value);
}
