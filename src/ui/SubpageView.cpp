#include "ui/SubpageView.h"

#include "graphics/GfPainter.h"
#include "ui/Subpage.h"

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
        const bool before = view->isOnScreen();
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
