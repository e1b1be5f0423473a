/*
 * Draws a popup in one of two ways: live from its state and children, or, while its effect is not
 * idle, from a snapshot placed and faded by the effect. createSnapshot has to run before such a
 * draw for anything to appear, and releaseSnapshot drops the picture again; both hold the image
 * mutex, as the drawing does. On-screen changes and touch activity are passed on to the timeout.
 */
#include "ui/views/PopupView.h"

#include "base/Logger.h"
#include "event/Event.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfOffscreenPainter.h"
#include "graphics/GfOffscreenPainterFactory.h"
#include "graphics/GfPainter.h"
#include "graphics/GfPainterArea.h"
#include "kv/KvHeld.h"
#include "kv/KvMutex.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/panel/PageStacking.h"
#include "ui/panel/Popup.h"

#include <algorithm>
#include <memory>

namespace {

std::unique_ptr<ModelView> makePopupView(Popup& popup)
{
    return std::make_unique<PopupView>(&popup);
}

// Holds a popup view's image mutex for one scope.
using ImageLock = KvHeld<&PopupView::takeImageMutex, &PopupView::giveImageMutex>;

} // namespace

PopupView::PopupView(Popup* popup, TimerManager& timers)
    : PageView(popup)
    , m_popup(popup)
    , m_imageMutex(makeKvMutex())
    , m_timeout(*popup, timers)
{
}

PopupView::~PopupView()
{
    releaseSnapshot();
}

void PopupView::install()
{
    Popup::setViewFactory(makePopupView);
}

void PopupView::takeImageMutex()
{
    kvMutexLock(m_imageMutex.get(), -1, "void PopupView::takeImageMutex()");
}

void PopupView::giveImageMutex()
{
    kvMutexUnlock(m_imageMutex.get());
}

bool PopupView::isModal() const
{
    return m_popup->isModal();
}

void PopupView::draw(GfPainter& painter)
{
    if (PagePanelInterface::get()->flipsLocked())
        return;
    const GfRect clip = painter.getClip();
    const Popup::Effect effect = m_popup->effect();
    if (effect.state != Popup::Idle) {
        const GfRect& v = effect.visible;
        // The visible part keeps its place within the popup: with x 100, y 50 and visible 20, 0,
        // 199, 99, the destination is 120, 50, 299, 149.
        const GfRect destination { effect.x + v.left, effect.y + v.top, effect.x + v.right, effect.y + v.bottom };
        if (destination.intersects(clip)) {
            ImageLock lock(*this);
            // Without a snapshot nothing appears in this pass; the live children do not stand in.
            // The clamp comes before the cast, as an alpha of 300 would otherwise wrap to 44.
            if (m_snapshot)
                painter.drawImage(destination.left, destination.top, m_snapshot.get(),
                    static_cast<uint8_t>(std::clamp(effect.alpha, 0, 255)), v);
        }
        // Called whether or not anything was painted, so an effect outside the clip or without a
        // snapshot is still told of the pass.
        m_popup->effectDrawn();
        return;
    }
    if (!intersects(clip))
        return;
    ButtonView::draw(painter);
    drawChildren(painter, m_popup->getButtons());
    drawChildren(painter, m_popup->getExtraButtons());
}

bool PopupView::setOnScreen(bool on)
{
    Logger::Instance()->Log(
        LogCat::Page, LogLevel::Diag, "PopupView::setOnScreen(%d) %s", on ? 1 : 0, m_popup->getName().c_str());
    if (on)
        PagePanelInterface::get()->setLastOnScreenView(this);
    bool result = View::setOnScreen(on);
    for (View* view : childViews())
        result = view->setOnScreen(on) || result;
    // The timeout hears of the change after the popup and its children have been switched.
    m_timeout.setOnScreen(on);
    return result;
}

void PopupView::userActivity(Event* event)
{
    if (event)
        m_timeout.userActivity(event->getType());
}

void PopupView::findTarget(const GfPoint& p, View** target, View** handler)
{
    const auto hit = [](Model& element, const EventPoint& point) {
        View* view = viewOf(&element);
        return view && view->hitTest(GfPoint { point.x, point.y });
    };
    const PageStacking::Target found = PageStacking::findInPopup(*m_popup, EventPoint { p.x, p.y, 0 }, hit);
    // With nothing found, the popup itself becomes target and handler, so the target is not left
    // null as it can be in PageView::findTarget.
    View* view = found.element == m_popup ? this : viewOf(found.element);
    *target = view ? view : this;
    *handler = view && view != this && view->isSubpageViewer() ? subpageHandler() : this;
}

bool PopupView::findScrollTarget(View** target)
{
    // Extra buttons are drawn last, so they are searched first, and both lists run backwards for
    // the same reason.
    for (const std::vector<Model*>* list : { &m_popup->getExtraButtons(), &m_popup->getButtons() }) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if ((*it)->acceptsScroll() && viewOf(*it)) {
                *target = viewOf(*it);
                return true;
            }
        }
    }
    *target = this;
    return false;
}

bool PopupView::hasSnapshot()
{
    ImageLock lock(*this);
    return m_snapshot != nullptr;
}

// The popup's state picture with each visible child's picture drawn on it at
// its place in the popup; disabled children greyed.
void PopupView::createSnapshot(bool flatten)
{
    // Held until the children are painted, so a draw on another thread waits instead of showing a
    // half-built picture. The popup's model lock is taken inside it, in that order.
    ImageLock lock(*this);
    if (m_snapshot)
        return;
    GfImage* image = nullptr;
    {
        // The snapshot is created from the state picture while the model is locked; after this
        // block only the new image is used.
        ModelLock model(*m_popup);
        image = drawState(m_popup->getCurrentState(), true);
        if (image)
            m_snapshot.reset(GfImage::getFactory()->create(image));
    }
    if (!m_snapshot)
        return;
    if (flatten)
        m_snapshot->prepare(true);
    std::unique_ptr<GfOffscreenPainter> painter(GfOffscreenPainter::getFactory()->create(m_snapshot.get()));
    // The snapshot is kept even so, and then shows the popup's state without its children.
    if (!painter)
        return;
    constexpr int whole = GfPainterArea::c_wholeSource;
    for (View* child : childViews()) {
        if (!child->isVisible())
            continue;
        GfImage* picture = child->drawCurrentState();
        if (!picture)
            continue;
        // Child positions are turned into positions in the popup: a child at left 130 on a popup
        // at left 100 is drawn at x = 30.
        const int x = child->left - left;
        const int y = child->top - top;
        if (child->isEnabled() && !flatten) {
            painter->drawImage(x, y, picture, child->getAlpha(), 0, 0, whole, whole);
            continue;
        }
        // Preparing and greying work on a copy, so the child's own picture stays as it is. If no
        // copy can be made, the child is left out.
        std::unique_ptr<GfImage> copy(GfImage::getFactory()->create(picture));
        if (!copy)
            continue;
        if (flatten)
            copy->prepare(true);
        if (!child->isEnabled())
            copy->grey();
        painter->drawImage(x, y, copy.get(), child->getAlpha(), 0, 0, whole, whole);
    }
}

void PopupView::releaseSnapshot()
{
    ImageLock lock(*this);
    m_snapshot.reset();
}
