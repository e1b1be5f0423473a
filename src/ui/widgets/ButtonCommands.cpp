// The panel commands a button executes itself; the rest go to Model.
#include "ui/widgets/Button.h"

#include "base/Logger.h"
#include "event/CommandData.h"
#include "ui/widgets/BorderStyleSource.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/State.h"
#include "xml/XmlParser.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

enum Id : uint32_t {
    SetFeedback = 60,
    AddPageFlip = 61,
    ClearPageFlips = 62,
    RemovePageFlip = 63,
    SetPassword = 64,
    SetFocus = 65,
    Submit = 66,
    SetBorder = 68,
    SetLevelValue = 72,
    SetLevelRepeat = 73,
    SetRampUp = 74,
    SetRampDown = 75
};

// Length of "stanAni", the prefix that executeCommand compares.
constexpr std::size_t c_animatedLength = 7;

bool startsWith(const char* word, const char* prefix)
{
    return strncasecmp(word, prefix, std::strlen(prefix)) == 0;
}

} // namespace

// The first row whose prefix matches wins, ignoring case, so "stanAni" and "prevAni" must stay
// above "stan" and "prev"; otherwise an animated flip would be taken for a plain one. Text after
// the prefix is ignored.
uint32_t Button::parsePageFlipAction(const char* word)
{
    static const struct {
        const char* prefix;
        uint32_t action;
    } c_words[] = {
        { "stanAni", PageFlipCommand::StandardAnimated },
        { "prevAni", PageFlipCommand::PreviousAnimated },
        { "stan", PageFlipCommand::Standard },
        { "prev", PageFlipCommand::Previous },
        { "show", PageFlipCommand::ShowPopup },
        { "hide", PageFlipCommand::HidePopup },
        { "togg", PageFlipCommand::TogglePopup },
        { "clearg", PageFlipCommand::ClearGroup },
        { "clearp", PageFlipCommand::ClearPage },
        { "cleara", PageFlipCommand::ClearPanel },
    };
    if (!word || !word[0])
        return PageFlipCommand::NoAction;
    for (const auto& row : c_words)
        if (startsWith(word, row.prefix))
            return row.action;
    return PageFlipCommand::NoAction;
}

// Looks the style up by number or by name and gives its off and on names to states 0 and 1. Empty
// text is treated as "none".
void Button::executeBorder(const char* text)
{
    BorderStyleSource* borders = BorderStyleSource::get();
    const GfString name = text[0] ? GfString(text) : GfString("none");
    BorderStyleSource::Style style;
    bool found = false;
    bool remove = false;
    const unsigned char first = static_cast<unsigned char>(name[0]);
    // A leading digit, or a single character below '0', selects the lookup by number. "12" is
    // looked up as 12, while "!" stands for its own character code, 33.
    const bool legacy = std::isdigit(first) || (name.size() == 1 && first < '0');
    if (legacy) {
        const uint32_t number = std::isdigit(first) ? XmlParser::toUnsigned(name.c_str()) : first;
        found = borders->getP6Equiv(number, style);
        // Numbers 0 and 1 remove the border when no style has them; a style that does exist under
        // either number takes precedence.
        remove = !found && number <= 1;
    } else {
        found = borders->getBorderStyle(name, style);
        remove = !found && (name == "None" || name == "none");
    }
    // An unknown style that is not a request for removal leaves both states' borders as they are.
    if (!found && !remove)
        return;
    State* off = getState(0);
    State* on = getState(1);
    ModelLock lock(*this);
    if (off)
        off->setBorderStyle(found ? style.offName : GfString());
    if (on)
        on->setBorderStyle(found ? style.onName : GfString());
}

void Button::executeCommand(CommandData& command)
{
    const uint16_t w0 = command.record<CmdWordsRecord>().values[0];
    switch (command.id) {
    case SetFeedback:
        // An unrecognised word changes nothing. Otherwise the controllers are rebuilt first, then
        // the state is evaluated under the new type.
        if (parseFeedbackType(command.record<CmdTextRecord>().text)) {
            if (ModelView* view = getView())
                view->createControllers();
            checkFeedback();
        }
        break;
    case AddPageFlip: {
        const CmdPageFlipRecord& flip = command.record<CmdPageFlipRecord>();
        const uint32_t action = parsePageFlipAction(flip.action);
        {
            ModelLock lock(*this);
            // The members are set before addPageFlip, which copies them into the new flip. Only
            // "stanAni" brings a transition of its own; every other action, "prevAni" included,
            // clears the button's stored one. The mutex is released first, and addPageFlip takes
            // it again for its copy.
            if (strncasecmp(flip.action, "stanAni", c_animatedLength) != 0) {
                m_transitionName.clear();
                m_transitionTime = 0;
                m_transitionDirection = 0;
            } else {
                m_transitionName = flip.third;
                m_transitionDirection = flip.first;
                m_transitionTime = flip.second;
            }
        }
        addPageFlip(GfString(flip.page), action);
        break;
    }
    case ClearPageFlips:
        clearPageFlips();
        break;
    case RemovePageFlip: {
        const CmdPageFlipRecord& flip = command.record<CmdPageFlipRecord>();
        removePageFlip(GfString(flip.page), parsePageFlipAction(flip.action));
        break;
    }
    case SetPassword:
        m_passwordLevel = w0;
        break;
    case SetFocus:
        // A zero word is ignored, and a button without a parent or a view cannot take the input
        // focus.
        if (w0 != 0 && getParent() && getView())
            ModelPanelInterface::get()->setInputFocus(getParent(), this);
        break;
    case Submit:
        if (ModelView* view = getView())
            view->submitText(command);
        break;
    case SetBorder:
        executeBorder(command.record<CmdTextRecord>().text);
        break;
    case SetLevelValue: {
        ModelLock lock(*this);
        // The unsigned word is reinterpreted as signed, so 0xFFFFFFFF is stored as -1.
        levelRecord().value = static_cast<int32_t>(command.record<CmdU32Record>().value);
        break;
    }
    case SetLevelRepeat: {
        ModelLock lock(*this);
        levelRecord().repeatInterval = w0;
        break;
    }
    // Tenths of a second, kept in 16 bits as milliseconds.
    case SetRampUp:
        // Wraps in the same way as the ramp tags in setParameter: 655 gives 65500, but 656 gives
        // 65600 - 65536 = 64.
        setLevelRamp(static_cast<uint16_t>((w0 * 100u) % 65536u), true);
        break;
    case SetRampDown:
        setLevelRamp(static_cast<uint16_t>((w0 * 100u) % 65536u), false);
        break;
    default:
        Model::executeCommand(command);
        break;
    }
}
