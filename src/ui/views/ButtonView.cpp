/*
 * Builds a button's touch controllers from its model attributes, feeds them events, and puts a
 * passcode prompt in between when the button has a password level. createControllers fills
 * m_controllers under m_controllersMutex; geometry, dispatch, password and ramp code then work on
 * the copy from getControllers, so a controller dropped meanwhile lives until its user is done. On
 * a protected button a press leads through promptForPassword to checkPassword, which plays a
 * complete press and release itself. m_blinking and m_marquee mirror what the view panel was told,
 * so later changes and the destructor can take it back.
 */
#include "ui/views/ButtonView.h"

#include "base/Logger.h"
#include "base/TimerInterface.h"
#include "core/SoundManagerInterface.h"
#include "event/MouseEvent.h"
#include "event/SnapshotEvent.h"
#include "graphics/GfImageCacheManager.h"
#include "settings/LocalInfo.h"
#include "ui/controllers/ChannelController.h"
#include "ui/controllers/DirectLevelController.h"
#include "ui/controllers/DragController.h"
#include "ui/controllers/FeedbackController.h"
#include "ui/controllers/PageFlipController.h"
#include "ui/controllers/StringOutputController.h"
#include "ui/controllers/VideoWindowInputController.h"
#include "ui/views/ViewPanelInterface.h"
#include "ui/widgets/Button.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace {

// The timers of the level controllers made from now on: the program's until
// a test sets its own. Made with the first controller or setting.
std::atomic<TimerManager*>& levelTimers()
{
    static std::atomic<TimerManager*> timers { &programTimers() };
    return timers;
}

// The cast yields null when the parent is not a View, and the button's view is then made without a
// parent.
std::unique_ptr<ModelView> makeButtonView(Button& button, ModelView* parentView)
{
    return std::make_unique<ButtonView>(&button, dynamic_cast<View*>(parentView));
}

// Makes the controller when wanted and missing, drops it when not wanted.
template <class C, class Make> void keep(std::shared_ptr<C>& slot, bool wanted, Make make)
{
    // A controller that is still wanted stays the same object: changing the channel from 5 to 6
    // does not replace the channel controller, so a touch in progress keeps its state.
    if (!wanted)
        slot.reset();
    else if (!slot)
        slot = make();
}

// An empty text does not count as numeric, although all_of alone would say yes. The cast matters
// because isdigit is undefined for negative char values. "1234" gives true, "12a4" false.
bool isNumeric(const GfString& text)
{
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

} // namespace

ButtonView::ButtonView(Button* button, View* parent)
    : View(button, parent)
    , m_button(button)
{
}

ButtonView::~ButtonView()
{
    ViewPanelInterface* panel = ViewPanelInterface::get();
    if (m_blinking)
        panel->setBlinking(m_button, false);
    if (m_marquee)
        panel->setMarquee(m_button, false);
    // Key 0 marks a state for which no composed image could be stored, so there is nothing to
    // remove for it.
    for (const auto& [state, key] : m_stateImages)
        if (key != 0)
            GfImageCacheManager::getInstance()->removeStateImage(key);
}

void ButtonView::install()
{
    Button::setViewFactory(makeButtonView);
}

void ButtonView::setTimerManager(TimerManager& timers)
{
    levelTimers().store(&timers);
}

ButtonView::Controllers ButtonView::getControllers() const
{
    // Held just for copying the pointers. Callers run the controllers after it is released, so a
    // controller whose action ends in createControllers does not block on this mutex.
    std::lock_guard lock(m_controllersMutex);
    return m_controllers;
}

void ButtonView::updateGeometry()
{
    View::updateGeometry();
    // Read after the base class has done its update, so the controllers are not given a rectangle
    // from before it.
    const GfRect client = getClientRect();
    const Controllers c = getControllers();
    for (Controller* controller : std::initializer_list<Controller*> { c.channel.get(), c.directLevel.get(),
             c.drag.get(), c.feedback.get(), c.stringOutput.get(), c.videoWindowInput.get(), c.pageFlip.get() })
        if (controller)
            controller->setRect(client);
}

void ButtonView::createControllers()
{
    // levelCode needs its start value: it stays 0 when the button has no direct level, which below
    // means no level controller. The others are assigned in every case under the lock.
    uint16_t channel, port, levelCode = 0;
    uint32_t feedback;
    bool outputs, marquee;
    {
        ModelLock lock(*m_button);
        channel = m_button->getChannelCode();
        port = m_button->getChannelPort();
        if (const DirectLevel* level = m_button->getDirectLevel())
            levelCode = level->code;
        feedback = m_button->getFeedbackType();
        outputs = !m_button->getStringOutputs().empty() || !m_button->getCommandOutputs().empty();
        const State* current = m_button->getCurrentState();
        marquee = current && current->getMarqueeMode() != 0;
    }
    const bool video = hasVideoWindow();
    const bool flips = !m_button->getPageFlips().empty();
    bool markDraggable = false;
    // Dropped controllers die here, after the lock: a level controller waits
    // for its running tick.
    Controllers previous;
    {
        std::lock_guard lock(m_controllersMutex);
        previous = m_controllers;
        Controllers& c = m_controllers;
        Button* button = m_button;
        keep(c.channel, channel != 0, [button] { return std::make_shared<ChannelController>(button); });
        keep(c.directLevel, levelCode != 0,
            [button] { return std::make_shared<DirectLevelController>(button, *levelTimers().load()); });
        // With port 0, channels 70 and 79 both get a drag controller, but 79 alone also marks the
        // target draggable. The mark is set together with a new controller, so a repeated call
        // does not set it again, and it is acted on after the mutex is released.
        if (port != 0) {
            c.drag.reset();
        } else if (!c.drag && (channel == 70 || channel == 79)) {
            c.drag = std::make_shared<DragController>(button);
            markDraggable = channel == 79;
        }
        keep(c.feedback, feedback == Button::Momentary,
            [button] { return std::make_shared<FeedbackController>(button); });
        keep(c.stringOutput, outputs, [button] { return std::make_shared<StringOutputController>(button); });
        keep(c.videoWindowInput, video, [button] { return std::make_shared<VideoWindowInputController>(button); });
        // The controller is handed the address of the button's own list, not a copy of it.
        keep(c.pageFlip, flips, [button] { return std::make_shared<PageFlipController>(&button->getPageFlips()); });
    }
    if (markDraggable) {
        // A popup's own draggability; other models ignore it.
        Model* target = m_button->getParent() ? m_button->getParent() : m_button;
        target->setDraggable(true);
    }
    ViewPanelInterface* panel = ViewPanelInterface::get();
    const bool blink = feedback == Button::Blink;
    // The panel is told about changes only. Going from Blink to Momentary, blink is false while
    // m_blinking is still true, so blinking is switched off here once, and the feedback controller
    // was made above.
    if (blink != m_blinking) {
        panel->setBlinking(m_button, blink);
        m_blinking = blink;
    }
    if (marquee != m_marquee) {
        panel->setMarquee(m_button, marquee);
        m_marquee = marquee;
    }
}

bool ButtonView::hasControllers() const
{
    const Controllers c = getControllers();
    // A button that only drags its popup counts as inert.
    return c.channel || c.directLevel || c.feedback || c.stringOutput || c.videoWindowInput || c.pageFlip;
}

void ButtonView::dispatchToControllers(MouseEvent* event)
{
    const uint16_t level = m_button->getPasswordLevel();
    if (level == 0) {
        const Controllers c = getControllers();
        for (Controller* controller : std::initializer_list<Controller*> { c.channel.get(), c.directLevel.get(),
                 c.drag.get(), c.feedback.get(), c.stringOutput.get(), c.videoWindowInput.get(), c.pageFlip.get() })
            if (controller)
                controller->handleMouseEvent(event);
        return;
    }
    // While a password level is set, just a press has an effect, by opening the prompt. Moves and
    // releases are dropped, so no controller sees the end of a gesture whose start it missed.
    if (event->getType() != Event::MousePress && event->getType() != Event::TouchPress)
        return;
    promptForPassword();
}

void ButtonView::promptForPassword()
{
    // Levels count from 1 and passcode slots from 0: level 1 reads slot 0. An empty passcode
    // equals the empty text passed below, so the button acts without showing a prompt.
    const GfString pass = LocalInfo::getInstance()->getPagePass(m_button->getPasswordLevel() - 1);
    if (pass.empty()) {
        checkPassword(GfString());
        return;
    }
    ViewPanelInterface* panel = ViewPanelInterface::get();
    // Whether the passcode is all digits chooses the popup. The result of checkPassword is ignored
    // here: after a text that does not match, the button simply does nothing.
    panel->showPasswordPrompt(
        panel->passwordPopupName(isNumeric(pass)), this, [this](const GfString& text) { checkPassword(text); });
}

bool ButtonView::checkPassword(const GfString& text)
{
    // A level past the five slots reads an empty passcode, as an empty slot
    // does: the button acts on every press.
    const uint16_t level = m_button->getPasswordLevel();
    // The level is read again because it may have gone back to 0 while the prompt was open; level
    // - 1 would then be -1.
    if (level < 1)
        return false;
    const LocalInfo* settings = LocalInfo::getInstance();
    bool accepted = text == settings->getPagePass(level - 1);
    // The service code is tried only after the page passcode failed and with security profile 0.
    // Unlike an empty page passcode, an empty service code matches nothing.
    if (!accepted && settings->get(&LocalRecord::securityProfile) == 0) {
        const GfString service = settings->get(&LocalRecord::serviceAccessCode);
        accepted = !service.empty() && text == service;
    }
    if (!accepted)
        return false;
    // The touch that opened the prompt never reached the controllers, so a press and a release at
    // 0, 0 stand in for it. Drag, feedback and video input are left out of both.
    const Controllers c = getControllers();
    MouseEvent press(Event::TouchPress, EventPoint { 0, 0, 0 }, 0);
    for (Controller* controller : std::initializer_list<Controller*> {
             c.pageFlip.get(), c.channel.get(), c.directLevel.get(), c.stringOutput.get() })
        if (controller)
            controller->handleMouseEvent(&press);
    // The level controller is released before the channel controller, the reverse of their order
    // in the press.
    MouseEvent release(Event::TouchRelease, EventPoint { 0, 0, 0 }, 0);
    for (Controller* controller : std::initializer_list<Controller*> {
             c.pageFlip.get(), c.directLevel.get(), c.channel.get(), c.stringOutput.get() })
        if (controller)
            controller->handleMouseEvent(&release);
    return true;
}

void ButtonView::handleSnapshotEvent(SnapshotEvent* event)
{
    State* state = nullptr;
    {
        ModelLock lock(*m_button);
        // The event's state is compared with getStateNumber, not with the index; the first match
        // ends the search.
        for (int i = 0; i < m_button->getStateCount() && !state; ++i)
            if (State* s = m_button->getState(i); s && s->getStateNumber() == event->getState())
                state = s;
    }
    // Called after the model lock is released; the lock covers just the search.
    if (state)
        state->refreshImage(false);
    Logger::Instance()->Print(
        "ButtonView::handleSnapshotEvent Setting state dirty for snapshot, state[%p], parentView[%p]",
        static_cast<void*>(state), static_cast<void*>(getParent()));
    // The event goes to the drag controller or to the parent view, not to both.
    if (const auto drag = getControllers().drag)
        drag->handleSnapshotEvent(event);
    else if (View* parent = getParent())
        parent->handleSnapshotEvent(event);
}

GfImage* ButtonView::drawCurrentState()
{
    // The lock spans the whole drawing. The result is null without a current state; otherwise the
    // image belongs to the state cache and the caller must not delete it.
    ModelLock lock(*m_button);
    return drawState(m_button->getCurrentState(), true);
}

void ButtonView::playStateSound()
{
    uint32_t sound = 0;
    {
        ModelLock lock(*m_button);
        if (const State* state = m_button->getCurrentState())
            sound = state->getSound();
    }
    // Sound 0 means none. A hidden, off-screen or disabled button stays silent, and the sound
    // manager itself may be missing.
    if (sound == 0 || !isVisible() || !isOnScreen() || !isEnabled())
        return;
    if (SoundManagerInterface* sounds = ViewPanelInterface::get()->services().soundManager.get())
        sounds->playSoundById(static_cast<int>(sound), m_button->getCurrentStateIndex());
}

bool ButtonView::hasVideoWindow() const
{
    ModelLock lock(*m_button);
    // One state with a video window is enough, whichever is current, so createControllers keeps
    // the input controller across state changes.
    for (int i = 0; i < m_button->getStateCount(); ++i)
        if (const State* state = m_button->getState(i); state && state->getVideoWindow() != 0)
            return true;
    return false;
}

bool ButtonView::currentStateHasVideoWindow() const
{
    ModelLock lock(*m_button);
    const State* state = m_button->getCurrentState();
    return state && state->getVideoWindow() != 0;
}

void ButtonView::stopLevelRamp()
{
    // The local pointer keeps the controller alive through stopRamp even if createControllers
    // drops it at that moment.
    if (const auto level = getControllers().directLevel)
        level->stopRamp();
}
