/*
 * Turns redraw requests for a hard button into LED commands sent through a replaceable function
 * pointer. invalidateRect does the work and draw paints nothing.
 */
#include "ui/views/ExtButtonView.h"

#include "input/InputManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "ui/widgets/ExtButton.h"

#include <atomic>

namespace {

void platformLed(int id, int onTime, int offTime, int repeat, int state)
{
    // Without a platform layer or an input manager the command is dropped.
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (InputManager* input = phal ? InputManager::of(phal->getInputManager()) : nullptr)
        input->controlLED(id, onTime, offTime, repeat, state);
}

std::atomic<ExtButtonView::LedControl> g_led { platformLed };

} // namespace

ExtButtonView::ExtButtonView(ExtButton* button, View* parent)
    : ButtonView(button, parent)
    , m_button(button)
{
}

ExtButtonView::~ExtButtonView() = default;

void ExtButtonView::setLedControl(LedControl control)
{
    // Null restores the platform's function, so g_led can be called unchecked.
    g_led.store(control ? control : platformLed);
}

void ExtButtonView::draw(GfPainter&) { }

void ExtButtonView::invalidateRect(const GfRect&)
{
    if (!isVisible() || !isOnScreen())
        return;
    // The state index becomes full on or off: index 0 gives 0, index 2 gives 255.
    const int on = m_button->getCurrentStateIndex() != 0 ? 255 : 0;
    g_led.load()(m_button->getButtonIndex(), on, 0, 0, 0);
}
