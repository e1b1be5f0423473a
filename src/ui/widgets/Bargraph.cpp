/*
 * Takes a level, clamps it into a range and has the view show it as a bar. Project tokens fill in
 * the settings through setParameter(); realize() then turns the fill direction into pixel terms
 * and registers the level with the code, port and type as they stand at that moment. Later, levels
 * come in through levelValue() and changes of range or look through executeCommand(). Both lead to
 * setLevel(), which stores the number under the model mutex and tells the view once the mutex is
 * free. Methods that take the mutex themselves are called here with it released.
 */
#include "ui/widgets/Bargraph.h"

#include "base/Logger.h"
#include "event/CommandData.h"
#include "event/LevelDispatcher.h"
#include "resources/PaletteData.h"
#include "ui/views/BargraphView.h"
#include "xml/XmlParser.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

namespace {

struct Word {
    const char* text;
    uint32_t type;
};

constexpr Word c_valueTypes[] = { { "byte", eVariantUByte }, { "sbyte", eVariantSByte }, { "int", eVariantUInt },
    { "sint", eVariantSInt }, { "long", eVariantULong }, { "slong", eVariantSLong } };

// Turns tenths of a second into milliseconds, kept modulo 65536 to fit 16 bits: 5 gives 500, while
// 700 gives 70000 and so 4464.
uint16_t rampOf(uint32_t tenths)
{
    return static_cast<uint16_t>((tenths * 100u) % 65536u);
}

} // namespace

Bargraph::Bargraph(Model* parent, TimerManager& timers)
    : Button(parent, timers)
{
}

Bargraph::~Bargraph()
{
    // The view's level controller may be running: it ends while the bar is
    // still whole.
    setView(nullptr);
    if (m_levelRegistered)
        LevelDispatcher::getInstance()->unregisterElement(this, m_levelPort, m_levelCode.load());
}

void Bargraph::channelState(uint16_t port, uint16_t channel, int state)
{
    (void)port;
    (void)channel;
    (void)state;
}

void Bargraph::levelValue(uint16_t port, uint16_t level, const nVariant* value)
{
    (void)port;
    (void)level;
    // A notification without a value leaves the level as it was.
    if (value)
        setLevel(*value);
}

void Bargraph::realize()
{
    uint16_t port;
    uint16_t code;
    uint32_t count;
    {
        ModelLock lock(*this);
        port = m_levelPort;
        code = m_levelCode.load();
        count = m_levelTypeCount;
        // A second realize must not turn the bar round again.
        if (!m_realized && m_direction.load() == Vertical)
            m_inverted = !m_inverted;
        m_realized = true;
    }
    // Code 0 means the bar has no level to listen to. The flag keeps a second realize from
    // registering again and tells the destructor whether there is anything to unregister.
    if (code != 0 && !m_levelRegistered) {
        LevelDispatcher::getInstance()->registerLevel(
            this, port, code, static_cast<uint8_t>(count), m_levelTypes.data());
        m_levelRegistered = true;
    }
    Button::realize();
}

ModelView* Bargraph::createView(ModelView* parentView)
{
    // The raw pointer is taken before the move, because view is empty afterwards. The set-up calls
    // run only once the bar owns the view.
    auto view = std::make_unique<BargraphView>(this, dynamic_cast<View*>(parentView));
    BargraphView* made = view.get();
    setView(std::move(view));
    made->createControllers();
    made->updateGeometry();
    made->updateSlider();
    made->updateLevelPosition();
    return made;
}

BargraphView* Bargraph::bargraphView() const
{
    // Null both when there is no view and when the view is of another kind, so callers test the
    // result before using it.
    return dynamic_cast<BargraphView*>(getView());
}

void Bargraph::redrawState(State* state)
{
    (void)state;
    if (ModelView* view = getView())
        view->invalidate();
}

int64_t Bargraph::parseSigned(const char* text)
{
    if (!text)
        return 0;
    // The sign is stepped over only to find the "0x" prefix. strtoll still gets the whole text and
    // applies the sign itself, so "-0x1F" gives -31.
    const char* digits = text[0] == '-' || text[0] == '+' ? text + 1 : text;
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    errno = 0;
    char* end = nullptr;
    // Never octal: a designer's "010" is ten.
    const long long value = std::strtoll(text, &end, hex ? 16 : 10);
    // A bad number is logged but still returned: 0 when no digits were found, the nearest 64-bit
    // limit when it is out of range. Text after the digits is ignored without a warning, so "12px"
    // gives 12.
    if (end == text || errno == ERANGE)
        Logger::Instance()->Log(LogCat::Bargraph, LogLevel::Warn, "Bargraph::setParameter bad number [%s]", text);
    return value;
}

bool Bargraph::setParameter(
    int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    if (!text)
        text = "";
    switch (token) {
    // Any other word, "vertical" included, leaves the direction as it stands, which is Vertical
    // from the start.
    case DirectionToken:
        if (strcasecmp(text, "horizontal") == 0)
            m_direction.store(Horizontal);
        else if (strcasecmp(text, "touchMap") == 0)
            m_direction.store(TouchMap);
        break;
    case LevelCodeToken:
        m_levelCode.store(static_cast<uint16_t>(XmlParser::toUnsigned(text)));
        break;
    case LevelPortToken: {
        ModelLock lock(*this);
        m_levelPort = static_cast<uint16_t>(XmlParser::toUnsigned(text));
        break;
    }
    case ValueTypeToken: {
        // 0 stands for "no word matched", so no entry of the table may have the type 0.
        uint32_t type = 0;
        for (const Word& word : c_valueTypes)
            if (strcasecmp(text, word.text) == 0)
                type = word.type;
        // A level of no known type could reach neither the master nor the
        // other elements of the level: the bar keeps the type it has.
        if (type == 0)
            Logger::Instance()->Log(
                LogCat::Bargraph, LogLevel::Warn, "Bargraph::setParameter unknown value type [%s]", text);
        else
            setLevelType(type);
        break;
    }
    case RangeLowToken:
    case RangeHighToken: {
        const int64_t value = parseSigned(text);
        {
            ModelLock lock(*this);
            (token == RangeLowToken ? m_rangeLow : m_rangeHigh) = value;
        }
        // Clamps the stored level again, now into the new range: with a level of 0, a low end of
        // 10 moves it to 10. The lock's scope ends before this because setLevel() takes the mutex
        // itself.
        setLevel(getLevel());
        break;
    }
    case InvertToken: {
        ModelLock lock(*this);
        // Stored as the designer gave it; for a vertical bar realize() turns it round later.
        m_inverted = XmlParser::toUnsigned(text) != 0;
        break;
    }
    case RampUpToken:
    case LevelUpToken:
        setLevelRamp(rampOf(XmlParser::toUnsigned(text)), true);
        break;
    case RampDownToken:
    case LevelDownToken:
        setLevelRamp(rampOf(XmlParser::toUnsigned(text)), false);
        break;
    case FunctionToken: {
        struct Function {
            const char* word;
            bool display, center, drag;
        };
        static constexpr Function c_functions[]
            = { { "display", true, false, false }, { "active", false, false, false }, { "center", false, true, false },
                  { "drag", false, false, true }, { "dragCenter", false, true, true } };
        // A known word sets all three flags, so nothing of an earlier function remains:
        // "dragCenter" after "display" clears display-only and sets the other two. An unknown word
        // changes none of them.
        for (const Function& f : c_functions) {
            if (strcasecmp(text, f.word) == 0) {
                m_displayOnly.store(f.display);
                m_returnToCenter.store(f.center);
                m_dragMode.store(f.drag);
            }
        }
        break;
    }
    case SliderNameToken:
        setSliderName(GfString(text));
        break;
    case SliderColourToken: {
        // Looked up before the lock is taken, so the mutex is held only for the assignment.
        const GfRgb colour = PaletteData::getInstance()->getColorByName(text);
        ModelLock lock(*this);
        m_sliderColor = colour;
        break;
    }
    case DragIncrementToken: {
        const int64_t value = parseSigned(text);
        ModelLock lock(*this);
        m_dragIncrement = value;
        break;
    }
    default:
        return Button::setParameter(token, text, attributes, xScale, yScale);
    }
    return true;
}

void Bargraph::executeCommand(CommandData& command)
{
    switch (command.id) {
    case SetRangeLow:
    case SetRangeHigh: {
        const int64_t value = command.record<CmdLongRecord>().value;
        {
            ModelLock lock(*this);
            (command.id == SetRangeLow ? m_rangeLow : m_rangeHigh) = value;
        }
        // The type is chosen before the level is stored again, so that the level is clamped and
        // kept in a type that fits the new range. The range tokens leave the type alone, as the
        // project names it with a token of its own.
        chooseLevelType();
        setLevel(getLevel());
        break;
    }
    case SetDragIncrement: {
        ModelLock lock(*this);
        m_dragIncrement = command.record<CmdLongRecord>().value;
        break;
    }
    case SetInvert: {
        const uint16_t v = command.record<CmdWordsRecord>().values[0];
        {
            ModelLock lock(*this);
            // This writes the pixel-term flag directly, in the sense realize() leaves behind: for
            // a vertical bar 0 gives true, which fills from the bottom, and for the other
            // directions 0 gives false.
            m_inverted = m_direction.load() == Vertical ? v == 0 : v != 0;
        }
        setLevel(getLevel());
        break;
    }
    case SetSliderName:
        setSliderName(GfString(command.record<CmdTextRecord>().text));
        refreshStateImages(false);
        if (BargraphView* view = bargraphView())
            view->updateSlider();
        break;
    case SetSliderColour: {
        {
            ModelLock lock(*this);
            m_sliderColor = command.record<CmdU32Record>().value;
        }
        // Runs after the lock's scope has ended, and before the view renews its slider, so the new
        // colour is in place for both.
        refreshStateImages(false);
        if (BargraphView* view = bargraphView())
            view->updateSlider();
        break;
    }
    default:
        Button::executeCommand(command);
        break;
    }
}

uint16_t Bargraph::getLevelPort() const
{
    ModelLock lock(*this);
    return m_levelPort;
}

void Bargraph::setLevelRamp(uint16_t ms, bool up)
{
    ModelLock lock(*this);
    (up ? m_rampUp : m_rampDown) = ms;
}

uint16_t Bargraph::getLevelRamp(bool up) const
{
    ModelLock lock(*this);
    return up ? m_rampUp : m_rampDown;
}

void Bargraph::setLevel(const nVariant& value)
{
    const int64_t requested = value.toInt64();
    {
        ModelLock lock(*this);
        int64_t x = requested;
        // With a crossed range the low end wins for values below it: for low 100 and high 50, a
        // value of 70 becomes 100, but 120 becomes 50.
        if (x < m_rangeLow)
            x = m_rangeLow;
        else if (x > m_rangeHigh)
            x = m_rangeHigh;
        m_level.assignInt64(x);
    }
    levelMoved();
}

void Bargraph::levelMoved()
{
    // The level is already stored by now; a held bar skips only the move on screen.
    if (m_levelHeld.load())
        return;
    if (BargraphView* view = bargraphView())
        view->updateLevelPosition();
}

nVariant Bargraph::getLevel() const
{
    ModelLock lock(*this);
    return m_level;
}

void Bargraph::setLevelType(uint32_t type)
{
    ModelLock lock(*this);
    // The number is carried over through a fresh variant of the new type, since assigning into
    // m_level would keep its old type.
    nVariant converted(type);
    converted.assignInt64(m_level.toInt64());
    m_level = converted;
    // From here the type list has one valid entry, the level's own type, and realize() registers
    // with that list and count.
    m_levelTypeCount = 1;
    m_levelTypes[0] = type;
}

uint32_t Bargraph::levelTypeFor(int64_t low, int64_t high)
{
    // Picks by both ends: 0 to 255 gives the unsigned byte, 0 to 256 the unsigned int. With a
    // negative low end the limits are symmetric, so -127 to 127 is a signed byte but -128 to 127
    // already a signed int.
    if (low >= 0)
        return high <= 255 ? eVariantUByte : high <= 65535 ? eVariantUInt : eVariantULong;
    if (high <= 127 && low >= -127)
        return eVariantSByte;
    if (high <= 32767 && low >= -32767)
        return eVariantSInt;
    return eVariantSLong;
}

void Bargraph::chooseLevelType()
{
    int64_t low, high;
    {
        ModelLock lock(*this);
        low = m_rangeLow;
        high = m_rangeHigh;
    }
    // The ends change one command at a time, so a range may be crossed in between. Going from
    // 0..255 to 300..500, the new low end keeps the old type, and the high end that follows
    // selects the unsigned int.
    if (low > high)
        return;
    setLevelType(levelTypeFor(low, high));
}

void Bargraph::setLevelPosition(float position)
{
    if (BargraphView* view = bargraphView())
        view->setLevelPosition(position);
}

void Bargraph::setSliderName(const GfString& name)
{
    ModelLock lock(*this);
    // Just these two spellings clear the slider; "NONE" would be kept as a name.
    m_sliderName = name == "none" || name == "None" ? GfString() : name;
}

Bargraph::Range Bargraph::getRange() const
{
    ModelLock lock(*this);
    // All five values are copied under one lock, so they belong together. Separate calls of
    // getRangeLow() and getRangeHigh() may straddle a change.
    return Range { m_rangeLow, m_rangeHigh, m_level.getType(), m_dragIncrement, m_inverted };
}

bool Bargraph::isInverted() const
{
    ModelLock lock(*this);
    return m_inverted;
}

GfString Bargraph::getSliderName() const
{
    ModelLock lock(*this);
    return m_sliderName;
}

GfRgb Bargraph::getSliderColor() const
{
    ModelLock lock(*this);
    return m_sliderColor;
}
