/*
 * Shows a subpage from one ready picture or, without one, live from its state and buttons.
 * createImage builds the picture and clearImage drops it, both under the image mutex that draw
 * holds while it blits, so after clearImage the next draw is live again. On-screen changes go to
 * the subpage's own view first and then to its buttons.
 */
#include "ui/views/SubpageView.h"

#include "graphics/GfImage.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfOffscreenPainter.h"
#include "graphics/GfOffscreenPainterFactory.h"
#include "graphics/GfPainter.h"
#include "ui/subpages/Subpage.h"

SubpageView::SubpageView(Subpage* subpage)
    : PageView(subpage)
    , m_subpage(subpage)
{
}

SubpageView::~SubpageView() = default;

void SubpageView::draw(GfPainter& painter)
{
    const GfRect clip = painter.getClip();
    if (!intersects(clip) || !isVisible())
        return;
    {
        // The lock ends with this block, so the live drawing below does not hold the image mutex.
        std::lock_guard lock(m_imageMutex);
        if (m_image) {
            painter.drawImage(
                left, top, m_image.get(), 255, GfRect { 0, 0, m_image->getWidth() - 1, m_image->getHeight() - 1 });
            return;
        }
    }
    ButtonView::draw(painter);
    drawChildren(painter, m_subpage->getButtons());
}

bool SubpageView::setOnScreenWithMedia(bool on, bool mediaAllowed)
{
    // Media may start only for the subpage at rest (mediaAllowed); a view
    // with a video window is told every time, the others only on a change.
    const bool wasOn = isOnScreen();
    bool changed = wasOn != on;
    if (hasVideoWindow() || wasOn != on)
        changed = View::setOnScreenWithMedia(on, on && mediaAllowed) || changed;
    for (Model* child : m_subpage->getButtons()) {
        auto* view = dynamic_cast<ButtonView*>(child->getView());
        if (!view)
            continue;
        // Read before the calls below, since they can change what isOnScreen answers; compared
        // afterwards, the change would be missed.
        const bool before = view->isOnScreen();
        // Switching off passes false for the media, whatever mediaAllowed says.
        if (view->currentStateHasVideoWindow())
            changed = view->setOnScreenWithMedia(on, on && mediaAllowed) || changed;
        else if (before != on)
            changed = view->setOnScreen(on) || changed;
        changed = changed || before != on;
    }
    return changed;
}

View* SubpageView::findButtonAt(const GfPoint& p) const
{
    const std::vector<Model*>& buttons = m_subpage->getButtons();
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        auto* view = dynamic_cast<View*>((*it)->getView());
        if (view && view->hitTest(p))
            return view;
    }
    return nullptr;
}

void SubpageView::createImage(bool clearMarks)
{
    std::lock_guard lock(m_imageMutex);
    if (m_image)
        return;
    // Built in a local and moved to m_image only when complete, so an early return leaves no
    // picture and draw stays live.
    std::unique_ptr<GfImage> image;
    {
        // The state picture is copied under the subpage's lock, which ends with this block, before
        // the buttons' locks are taken one at a time.
        ModelLock model(*m_subpage);
        GfImage* state = drawState(m_subpage->getCurrentState(), true);
        if (!state)
            return;
        image.reset(GfImage::getFactory()->create(state));
    }
    if (!image)
        return;
    // Done before the buttons are painted, so it changes only the pixels of the subpage's own
    // state.
    if (clearMarks)
        image->clearLsbBlue();
    std::unique_ptr<GfOffscreenPainter> painter(GfOffscreenPainter::getFactory()->create(image.get()));
    const GfRect origin = m_subpage->getRect();
    for (Model* child : m_subpage->getButtons()) {
        auto* view = dynamic_cast<ButtonView*>(child->getView());
        if (!view || !child->isVisible())
            continue;
        const uint8_t alpha = view->getAlpha();
        // Held to the end of this round, because the button's picture is drawn or copied straight
        // from shown.
        ModelLock held(*child);
        GfImage* shown = view->drawState(child->getCurrentState(), true);
        if (!shown)
            continue;
        const GfRect at = child->getRect();
        // Right and bottom are inclusive, so a picture 40 pixels wide runs from 0 to 39.
        const GfRect whole { 0, 0, shown->getWidth() - 1, shown->getHeight() - 1 };
        if (child->isEnabled()) {
            painter->drawImage(at.left - origin.left, at.top - origin.top, shown, alpha, whole);
        } else {
            // Greying changes the pixels, so it is done on a copy and the button's own picture
            // keeps its colours.
            std::unique_ptr<GfImage> grey(GfImage::getFactory()->create(shown));
            grey->grey();
            painter->drawImage(at.left - origin.left, at.top - origin.top, grey.get(), alpha, whole);
        }
    }
    // The painter draws into the image, so it is destroyed before the image becomes the one that
    // draw uses.
    painter.reset();
    m_image = std::move(image);
}

void SubpageView::clearImage()
{
    std::lock_guard lock(m_imageMutex);
    m_image.reset();
}

bool SubpageView::hasImage() const
{
    std::lock_guard lock(m_imageMutex);
    return m_image != nullptr;
}
