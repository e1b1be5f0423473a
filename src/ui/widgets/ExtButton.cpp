/*
 * Gives a button that has no parent model its own view, which is stored before its controllers and
 * geometry are set up.
 */
#include "ui/widgets/ExtButton.h"

#include "ui/views/ExtButtonView.h"

ExtButton::ExtButton(TimerManager& timers)
    : Button(nullptr, timers)
{
}

ExtButton::~ExtButton() = default;

ModelView* ExtButton::createView(ModelView* parentView)
{
    auto view = std::make_unique<ExtButtonView>(this, dynamic_cast<View*>(parentView));
    ModelView* made = view.get();
    setView(std::move(view));
    made->createControllers();
    made->updateGeometry();
    return made;
}
