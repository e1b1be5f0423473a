/*
 * Turns a button's inputs into state 0 or 1 and fills the button from project tags. The channel,
 * touch and blink handlers store their value and call checkFeedback, which picks a number by
 * feedback type and hands it to setCurrentState; that applies the enabled check and has the view
 * play the sound. The level record is created by the first write that needs it. Realize has to run
 * after the tags are set, since it registers the port and code it finds there.
 */
#include "ui/widgets/Button.h"

#include "base/Logger.h"
#include "event/LevelDispatcher.h"
#include "event/MouseEvent.h"
#include "event/NavigationEvent.h"
#include "kv/kvTimeScale.h"
#include "ui/widgets/State.h"
#include "xml/XmlParser.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

std::atomic<Button::ViewFactory> g_viewFactory { nullptr };

const XmlTag c_valueTypes[] = { { "byte", 1 }, { "sbyte", 2 }, { "int", 3 }, { "sint", 4 }, { "long", 5 },
    { "slong", 6 }, { "float", 7 }, { "double", 8 }, { "", 0 } };
// Indexed by the numbers of c_valueTypes: "int" is 3 and gives 0x20. The table ends at index 6, so
// 7 and 8 must be filtered out before the lookup.
constexpr uint32_t c_typeOfWord[] = { 0, 0x10, 0x11, 0x20, 0x21, 0x40, 0x41 };

// Converts tenths of a second to milliseconds modulo 65536: 50 gives 5000, while 700 gives 70000 -
// 65536 = 4464.
uint16_t rampOf(uint32_t tenths)
{
    return static_cast<uint16_t>((tenths * 100u) % 65536u);
}

} // namespace

Button::Button(Model* parent, TimerManager& timers)
    : Model(parent)
    , TimerInterface(timers)
{
}

Button::~Button()
{
    leaveStateResources();
    // The momentary timer may be calling back on the timer thread, and the
    // dispatchers may be calling in: both end before the button's part goes.
    timerStopAll();
    unregisterElement();
    // The record must still hold the port and code that realize registered, because the removal
    // passes them again.
    if (m_levelRegistered)
        LevelDispatcher::getInstance()->unregisterElement(this, m_level->port, m_level->code);
}

void Button::setViewFactory(ViewFactory factory)
{
    g_viewFactory.store(factory);
}

ModelView* Button::createView(ModelView* parentView)
{
    ViewFactory factory = g_viewFactory.load();
    if (!factory)
        return nullptr;
    std::unique_ptr<ModelView> view = factory(*this, parentView);
    ModelView* made = view.get();
    setView(std::move(view));
    if (made) {
        made->createControllers();
        made->updateGeometry();
    }
    return made;
}

void Button::channelState(uint16_t port, uint16_t channel, int state)
{
    (void)port;
    (void)channel;
    // Any nonzero state counts as 1, so 1 followed by 255 stops at the comparison and evaluates no
    // feedback.
    const uint8_t value = state != 0 ? 1 : 0;
    if (value == m_channelState.load())
        return;
    {
        ModelLock lock(*this);
        m_channelState.store(value);
    }
    checkFeedback();
}

void Button::levelPending(uint16_t port, uint16_t level)
{
    (void)port;
    (void)level;
    if (ModelView* view = getView())
        view->stopLevelRamp();
}

void Button::realize()
{
    bool withLevel = false;
    uint16_t port = 0;
    uint16_t code = 0;
    {
        ModelLock lock(*this);
        // Code 0 means there is no level to register, and the flag keeps a second realize from
        // registering again. Port and code are copied so that the dispatcher is called without the
        // mutex held.
        if (m_level && m_level->code != 0 && !m_levelRegistered) {
            withLevel = true;
            port = m_level->port;
            code = m_level->code;
        }
    }
    if (withLevel) {
        LevelDispatcher::getInstance()->registerLevel(
            this, port, code, static_cast<uint8_t>(m_levelTypes.size()), m_levelTypes.data());
        m_levelRegistered = true;
    }
    registerElement();
    checkFeedback();
}

void Button::checkFeedback()
{
    const uint32_t type = m_feedbackType.load();
    const uint8_t channel = m_channelState.load();
    switch (type) {
    case None:
        setCurrentState(0);
        break;
    case Channel:
        setCurrentState(channel);
        break;
    case Invert:
        setCurrentState(channel == 0 ? 1 : 0);
        break;
    case On:
        setCurrentState(1);
        break;
    case Momentary:
        setCurrentState(m_momentaryState.load() ? 1 : 0);
        break;
    case Blink:
        // A blinking button is on only while its channel is on and the phase is nonzero; with the
        // channel off it stays at 0 through every phase.
        setCurrentState(channel != 0 && m_blinkPhase.load() != 0 ? 1 : 0);
        break;
    // gotNavFocus and lostNavFocus set the state directly, so an evaluation here must not
    // overwrite it. For the other types the next evaluation replaces what those two set.
    case Focus:
        break;
    default:
        Logger::Instance()->Log(
            LogCat::Button, LogLevel::Warn, "Button::checkFeedback unknown feedback type %d", static_cast<int>(type));
        break;
    }
}

bool Button::setCurrentState(int number)
{
    if (!isEnabled())
        number = 0;
    State* next = getState(number);
    // Repeating the current state is dropped, which also keeps its sound from being played again.
    // A state with a level format is exempt and goes through the full change, sound call included.
    if (next && next == getCurrentState() && !next->hasLevelFormat())
        return false;
    const bool changed = Model::setCurrentState(number);
    if (ModelView* view = getView())
        view->playStateSound();
    return changed;
}

uint16_t Button::getLevelPort() const
{
    ModelLock lock(*this);
    return m_level ? m_level->port : 0;
}

// Callers such as setLevelRamp already hold the model mutex, so ModelLock must be re-entrant. The
// lock taken here ends on return and does not cover later use of the reference.
DirectLevel& Button::levelRecord()
{
    ModelLock lock(*this);
    if (!m_level)
        m_level = std::make_unique<DirectLevel>();
    return *m_level;
}

void Button::setLevelRamp(uint16_t ms, bool up)
{
    ModelLock lock(*this);
    DirectLevel& level = levelRecord();
    (up ? level.rampUpTime : level.rampDownTime) = ms;
}

uint16_t Button::getLevelRamp(bool up) const
{
    ModelLock lock(*this);
    if (!m_level)
        return 0;
    return up ? m_level->rampUpTime : m_level->rampDownTime;
}

bool Button::parseFeedbackType(const char* word)
{
    // A letter's index is its Feedback value: "momentary" starts with m, at index 4, which is
    // Momentary. The enum and this string must keep the same order.
    static const char c_letters[] = "nciombf";
    if (!word || !word[0])
        return false;
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
    for (uint32_t type = 0; c_letters[type]; ++type) {
        if (c_letters[type] == first) {
            m_feedbackType.store(type);
            return true;
        }
    }
    return false;
}

void Button::setRangeParameter(const char* text, bool high)
{
    if (!text)
        text = "";
    ModelLock lock(*this);
    DirectLevel& level = levelRecord();
    // The record's current type decides how the text is read, so LevelType has to be applied
    // before the range limits; a later type change does not convert them.
    const uint32_t type = level.valueType;
    nVariant value(type);
    char* end = nullptr;
    errno = 0;
    switch (type) {
    case eVariantUByte:
    case eVariantUInt:
    case eVariantULong:
        value.assignInt64(static_cast<int64_t>(std::strtoull(text, &end, 10)));
        break;
    case eVariantSByte:
    case eVariantSInt:
    case eVariantSLong:
        value.assignInt64(std::strtoll(text, &end, 10));
        break;
    case eVariantFloat:
        value.setFloat(std::strtof(text, &end));
        break;
    case eVariantDouble:
        value.setDouble(std::strtod(text, &end));
        break;
    default:
        Logger::Instance()->Log(LogCat::Level, LogLevel::Warn, "Button::setRangeParameter error val=[%s]", text);
        return;
    }
    // No digits read, or a number out of range, is only logged: the conversion's result is still
    // stored, which is 0 for text such as "abc".
    if (end == text || errno == ERANGE)
        Logger::Instance()->Log(LogCat::Level, LogLevel::Warn, "Button::setRangeParameter error val=[%s]", text);
    (high ? level.rangeHigh : level.rangeLow) = value;
}

bool Button::setParameter(int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    if (!text)
        text = "";
    const uint32_t value = XmlParser::toUnsigned(text);
    switch (token) {
    case FeedbackType:
        parseFeedbackType(text);
        break;
    case LevelCode: {
        ModelLock lock(*this);
        levelRecord().code = static_cast<uint16_t>(value);
        break;
    }
    case LevelPort: {
        ModelLock lock(*this);
        levelRecord().port = static_cast<uint16_t>(value);
        break;
    }
    case LevelType: {
        const int word = XmlParser::lookupTag(c_valueTypes, text);
        if (word == 7 || word == 8)
            break; // float and double: the button keeps its type
        ModelLock lock(*this);
        levelRecord().valueType = c_typeOfWord[word];
        break;
    }
    case RangeLow:
        setRangeParameter(text, false);
        break;
    case RangeHigh:
        setRangeParameter(text, true);
        break;
    case AnimationUp:
    case AnimationUpToo:
        m_animationUp = value * 100;
        break;
    case AnimationDown:
    case AnimationDownToo:
        m_animationDown = value * 100;
        break;
    // The flip takes the transition stored so far, so TransitionName and TransitionTime affect it
    // only when they are applied earlier.
    case PageFlip: {
        const char* type = attributes ? XmlParser::getAttribute(attributes, "type") : "";
        addPageFlip(GfString(text), PageFlipCommand::actionOfType(type));
        break;
    }
    case PasswordLevel:
        m_passwordLevel = static_cast<uint16_t>(value);
        break;
    case LevelMode: {
        const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        const uint32_t mode = first == 'n' ? DirectLevel::None
            : first == 'a'                 ? DirectLevel::Absolute
            : first == 'r'                 ? DirectLevel::Relative
                                           : 99u;
        // An unknown or empty word gives 99, which leaves the mode alone and creates no level
        // record.
        if (mode != 99) {
            ModelLock lock(*this);
            levelRecord().mode = mode;
        }
        break;
    }
    case LevelValue: {
        ModelLock lock(*this);
        levelRecord().value = XmlParser::toInt(text);
        break;
    }
    case LevelRepeat: {
        ModelLock lock(*this);
        levelRecord().repeatInterval = static_cast<uint16_t>(value);
        break;
    }
    case RampUp:
        setLevelRamp(rampOf(value), true);
        break;
    case RampDown:
        setLevelRamp(rampOf(value), false);
        break;
    case TransitionTime:
        m_transitionTime = value;
        break;
    case TransitionName:
        m_transitionName = text;
        m_transitionDirection = attributes ? XmlParser::toUnsigned(XmlParser::getAttribute(attributes, "di")) : 0;
        break;
    default:
        return Model::setParameter(token, text, attributes, xScale, yScale);
    }
    return true;
}

// Keeps a press visible for c_momentaryMs, as scaled by kvScaledMs. With no scaling, a release at
// 40 ms only sets m_releasePending and timerDone turns the state off at 150 ms; a release at 400
// ms finds the timer no longer running and acts at once.
void Button::momentaryStateChange(bool on)
{
    // While a release is pending the momentary state is still true, so a second press during that
    // time ends here as well.
    if (on == m_momentaryState.load()) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag,
            "Button::momentaryStateChange ERROR: no state change; this method should not have "
            "been called");
        return;
    }
    if (on) {
        timerStop(c_momentaryTimerId);
        timerStart(static_cast<uint32_t>(kvScaledMs(c_momentaryMs)), 1, c_momentaryTimerId);
        {
            ModelLock lock(*this);
            m_momentaryState.store(true);
        }
        checkFeedback();
        return;
    }
    if (isTimerRunning(c_momentaryTimerId)) {
        m_releasePending.store(true);
        return;
    }
    m_releasePending.store(false);
    {
        ModelLock lock(*this);
        m_momentaryState.store(false);
    }
    checkFeedback();
}

// Ends the minimum display time. Without a pending release the touch is still held, and the
// momentary state stays on until momentaryStateChange(false).
void Button::timerDone(int id)
{
    if (id != c_momentaryTimerId)
        return;
    if (m_releasePending.load()) {
        {
            ModelLock lock(*this);
            m_momentaryState.store(false);
        }
        checkFeedback();
        m_releasePending.store(false);
        return;
    }
    checkFeedback();
}

void Button::setBlinkState(uint8_t phase)
{
    m_blinkPhase.store(phase);
    checkFeedback();
}

void Button::handleNavigation(NavigationEvent* event)
{
    if (event->getDirection() != NavigationEvent::Select) {
        Model::handleNavigation(event);
        return;
    }
    Logger::Instance()->Log(LogCat::Misc, LogLevel::Diag, "Button::handleNavigation: NavSelect");
    if (ModelView* view = getView()) {
        // Select reaches the view as a mouse event at point 1,1 and so shares the path of touch
        // input. The event lives on the stack, so the view must not keep the pointer.
        MouseEvent press(0x2, EventPoint { 1, 1, 0 }, 0, 0);
        view->handleMouseEvent(&press);
    }
}

void Button::gotNavFocus()
{
    Model::gotNavFocus();
    setCurrentState(1);
}

void Button::lostNavFocus(bool hideOnly)
{
    Model::lostNavFocus(hideOnly);
    setCurrentState(0);
}

// The command is built from the transition settings of this moment, so later changes to them reach
// only flips added afterwards. NoAction appends nothing, but the view's controllers are still
// rebuilt.
void Button::addPageFlip(const GfString& name, uint32_t action)
{
    if (action != PageFlipCommand::NoAction) {
        GfString transition;
        uint32_t direction;
        uint32_t time;
        {
            ModelLock lock(*this);
            transition = m_transitionName;
            direction = m_transitionDirection;
            time = m_transitionTime;
        }
        m_pageFlips.append(std::make_unique<PageFlipCommand>(name, action, GfString(), transition, direction, time));
    }
    if (ModelView* view = getView())
        view->createControllers();
}

void Button::removePageFlip(const GfString& name, uint32_t action)
{
    if (action != PageFlipCommand::NoAction)
        m_pageFlips.removeFirst(name, action);
    if (ModelView* view = getView())
        view->createControllers();
}

void Button::clearPageFlips()
{
    m_pageFlips.clear();
    if (ModelView* view = getView())
        view->createControllers();
}
