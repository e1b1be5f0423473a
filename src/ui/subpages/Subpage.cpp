/*
 * Builds a subpage's view with those of its buttons and moves page and buttons together.
 * createView() notes whether any of these views has a video window, and later moves pass that on.
 */
#include "ui/subpages/Subpage.h"

#include "ui/views/ButtonView.h"
#include "ui/views/SubpageView.h"

Subpage::Subpage(TimerManager& timers)
    : Page(timers)
{
}

Subpage::~Subpage() = default;

ModelView* Subpage::createView(ModelView*)
{
    auto view = std::make_unique<SubpageView>(this);
    // Kept because the owning pointer is empty after the move into setView().
    SubpageView* made = view.get();
    bool video = made->hasVideoWindow();
    setView(std::move(view));
    for (Model* child : getButtons()) {
        child->createView(made);
        if (auto* childView = dynamic_cast<ButtonView*>(child->getView()); childView && childView->hasVideoWindow())
            video = true;
    }
    m_hasVideo.store(video);
    made->createControllers();
    made->updateGeometry();
    return made;
}

void Subpage::moveTo(const GfPoint& p)
{
    const GfRect rect = getRect();
    // Turns the absolute corner into an offset: from left 100 to 40 moves by -60.
    if (p.x != rect.left || p.y != rect.top)
        moveSubpageBy(p.x - rect.left, p.y - rect.top);
}

void Subpage::moveSubpageBy(int dx, int dy)
{
    const bool video = m_hasVideo.load();
    Model::moveBy(dx, dy, video);
    moveButtonsBy(dx, dy, false, video);
}
