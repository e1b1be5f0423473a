/*
 * Adds a second axis to a bargraph and keeps both axes alike in range and value type. Incoming
 * levels are sorted by code into X, which the base class keeps, and Y, which is kept here; each Y
 * change ends in levelMoved. The Y code is derived from the X code and registered with the level
 * dispatcher in realize, so the codes have to be set before that. The destructor takes the view
 * down first and then withdraws the Y registration.
 */
#include "ui/widgets/Joystick.h"

#include "event/CommandData.h"
#include "event/LevelDispatcher.h"
#include "resources/PaletteData.h"
#include "ui/views/JoystickView.h"
#include "xml/XmlParser.h"

Joystick::Joystick(Model* parent, TimerManager& timers)
    : Bargraph(parent, timers)
{
    m_direction.store(Horizontal);
    m_inverted = false;
}

Joystick::~Joystick()
{
    // The controller may be running: the view goes while the joystick is
    // whole.
    setView(nullptr);
    if (m_yRegistered)
        LevelDispatcher::getInstance()->unregisterElement(this, m_yRegisteredPort, m_yLevelCode.load());
}

void Joystick::levelValue(uint16_t port, uint16_t level, const nVariant* value)
{
    (void)port;
    // A notification without a value leaves both axes as they are.
    if (!value)
        return;
    if (level == m_levelCode.load())
        setLevel(*value);
    else
        setSecondLevel(*value);
}

void Joystick::realize()
{
    const uint16_t code = m_yLevelCode.load();
    // Code 0 means there is no Y level to register, and the flag keeps a repeated realize from
    // registering twice.
    if (code != 0 && !m_yRegistered) {
        const uint16_t port = getLevelPort();
        LevelDispatcher::getInstance()->registerLevel(
            this, port, code, static_cast<uint8_t>(getLevelTypeCount()), getLevelTypeWords().data());
        m_yRegistered = true;
        // Remembered so that the destructor names the port used here, even if getLevelPort gives
        // another by then.
        m_yRegisteredPort = port;
    }
    Bargraph::realize();
}

ModelView* Joystick::createView(ModelView* parentView)
{
    auto view = std::make_unique<JoystickView>(this, dynamic_cast<View*>(parentView));
    // Taken before the move, which leaves view empty; the calls below work on the object the
    // joystick now holds.
    JoystickView* made = view.get();
    setView(std::move(view));
    made->createControllers();
    made->updateGeometry();
    made->updateCursor();
    made->updateLevelPosition();
    return made;
}

JoystickView* Joystick::getJoystickView() const
{
    return dynamic_cast<JoystickView*>(getView());
}

bool Joystick::setParameter(
    int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    // Lets the cases below treat a missing text as an empty one.
    if (!text)
        text = "";
    switch (token) {
    case LevelCodeToken:
        // Handled here instead of in Bargraph, so that the Y code is set along with the X code.
        setLevelCodes(static_cast<uint16_t>(XmlParser::toUnsigned(text)));
        break;
    case YInvertToken: {
        ModelLock lock(*this);
        m_yInverted = XmlParser::toUnsigned(text) != 0;
        break;
    }
    case CursorNameToken:
        setCursorName(GfString(text));
        break;
    case CursorColourToken: {
        // The colour is looked up before the lock is taken, which then covers only the assignment.
        const GfRgb colour = PaletteData::getInstance()->getColorByName(text);
        ModelLock lock(*this);
        m_cursorColor = colour;
        break;
    }
    default:
        return Bargraph::setParameter(token, text, attributes, xScale, yScale);
    }
    return true;
}

void Joystick::executeCommand(CommandData& command)
{
    switch (command.id) {
    case SetInvert: {
        const uint16_t v = command.record<CmdWordsRecord>().values[0];
        // Bit 0 inverts X and bit 1 inverts Y: 2 turns Y alone, 3 turns both. Larger values are
        // ignored whole.
        if (v > 3)
            break;
        {
            ModelLock lock(*this);
            m_inverted = (v & 1) != 0;
            m_yInverted = (v & 2) != 0;
        }
        // Both levels are set to their own values once the new flags are in place, so that the
        // change of direction goes through the same path as a level change.
        setLevel(getLevel());
        setSecondLevel(getSecondLevel());
        break;
    }
    case SetSliderName:
        setCursorName(GfString(command.record<CmdTextRecord>().text));
        refreshStateImages(false);
        // The command may arrive while there is no view; the name is stored all the same.
        if (JoystickView* view = getJoystickView())
            view->updateCursor();
        break;
    case SetSliderColour: {
        {
            ModelLock lock(*this);
            m_cursorColor = command.record<CmdU32Record>().value;
        }
        refreshStateImages(false);
        if (JoystickView* view = getJoystickView())
            view->updateCursor();
        break;
    }
    default:
        Bargraph::executeCommand(command);
        break;
    }
}

void Joystick::setLevelCodes(uint16_t code)
{
    m_levelCode.store(code);
    // Code 5 gives Y code 6. Code 0 stays 0 for both axes, and 65535 wraps to 0, which leaves Y
    // unregistered.
    m_yLevelCode.store(code != 0 ? static_cast<uint16_t>(code + 1) : 0);
}

nVariant Joystick::getSecondLevel() const
{
    ModelLock lock(*this);
    return m_yLevel;
}

void Joystick::setSecondLevel(const nVariant& value)
{
    // Clamped as a 64-bit integer before it is converted: with a range of 0 to 255, a request for
    // 300 is stored as 255.
    const int64_t requested = value.toInt64();
    {
        ModelLock lock(*this);
        int64_t y = requested;
        if (y < m_rangeLow)
            y = m_rangeLow;
        else if (y > m_rangeHigh)
            y = m_rangeHigh;
        // Kept in the level's type, as X is, so that both axes send alike.
        nVariant stored(m_level.getType());
        stored.assignInt64(y);
        m_yLevel = stored;
    }
    // Called after the lock's block has ended and the new value is in place.
    levelMoved();
}

bool Joystick::isYInverted() const
{
    ModelLock lock(*this);
    return m_yInverted;
}

void Joystick::setCursorName(const GfString& name)
{
    ModelLock lock(*this);
    // Both spellings clear the name, so an empty name stands for no cursor name.
    m_cursorName = name == "none" || name == "None" ? GfString() : name;
}

GfString Joystick::getCursorName() const
{
    ModelLock lock(*this);
    return m_cursorName;
}

GfRgb Joystick::getCursorColor() const
{
    ModelLock lock(*this);
    return m_cursorColor;
}

void Joystick::setCursorPosition(int x, int y)
{
    if (JoystickView* view = getJoystickView())
        view->setCursorPosition(x, y);
}
