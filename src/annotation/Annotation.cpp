/*
 * Turns panel commands, project parameters and input on port 0 into calls on the annotation view
 * or on the panel's input focus. executeCommand handles the connection, focus and clear commands
 * itself, hands ids 263 to 277 to executeAnnotationCommand and leaves other ids to Button. Host
 * and port are stored in the model even when there is no view, while drawing commands are dropped
 * without one. Commands change the stored host and port under the model lock and call the view
 * after releasing it. The object stays registered as a router on port 0 from construction to
 * destruction.
 */
#include "annotation/Annotation.h"

#include "annotation/AnnotationView.h"
#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "base/nVariant.h"
#include "event/ChannelDispatcher.h"
#include "event/CommandData.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "ui/panel/Page.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "xml/XmlParser.h"

#include <memory>

namespace {

// First and Last bound, inclusively, the ids that go to executeAnnotationCommand, so a new id
// outside them also needs the range widened.
enum : uint32_t {
    SetFocus = 65,
    SetHost = 81,
    SetPassword = 82,
    SetPort = 83,
    Clear = 84,
    First = 263,
    Last = 277,
};

// The value is unsigned, so this one comparison covers any index past the table: with 3 names, 3
// gives "unknown".
const char* nameOf(const char* const* names, unsigned count, unsigned value)
{
    return value < count ? names[value] : "unknown";
}

} // namespace

Annotation::Annotation(Model* parent, ServiceRef<SetupInterface> setup, TimerManager& timers)
    : Button(parent)
    , m_setup(setup)
    , m_timers(timers)
{
    ChannelDispatcher::getInstance()->registerRouter(this, 0);
    LevelDispatcher::getInstance()->registerRouter(this, 0);
}

Annotation::~Annotation()
{
    // The dispatchers are shared instances that were given this pointer, so it has to be withdrawn
    // before the object goes away.
    ChannelDispatcher::getInstance()->unregisterRouter(this, 0);
    LevelDispatcher::getInstance()->unregisterRouter(this, 0);
}

ModelView* Annotation::createView(ModelView* parentView)
{
    auto view = std::make_unique<AnnotationView>(this, dynamic_cast<View*>(parentView), m_setup, m_timers);
    // The raw pointer is taken before the move, which leaves view empty. The controllers and the
    // geometry are set up once the view is attached to the model.
    AnnotationView* made = view.get();
    setView(std::move(view));
    made->createControllers();
    made->updateGeometry();
    return made;
}

// Null when there is no view yet or it is of another type, so callers check the result.
AnnotationView* Annotation::getAnnotationView() const
{
    return dynamic_cast<AnnotationView*>(getView());
}

// The button always shows its first state.
void Annotation::checkFeedback()
{
    setCurrentState(0);
}

bool Annotation::setCurrentState(int)
{
    // The requested number is ignored. When the first state is already current, Button is not
    // called and the result is true.
    return getCurrentStateIndex() != 0 ? Button::setCurrentState(0) : true;
}

bool Annotation::setParameter(
    int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    switch (token) {
    case EnableToken:
        m_annotate = XmlParser::toUnsigned(text) != 0;
        return true;
    case HostToken:
        // A missing text becomes an empty host, because a string must not be built from a null
        // pointer.
        m_host = text != nullptr ? text : "";
        return true;
    case PortToken:
        m_port = XmlParser::toUnsigned(text);
        return true;
    default:
        Button::setParameter(token, text, attributes, xScale, yScale);
        return true;
    }
}

void Annotation::executeCommand(CommandData& command)
{
    AnnotationView* view = getAnnotationView();
    switch (command.id) {
    case SetPort: {
        {
            // The inner block ends the lock before the view is called, so the view does not run
            // with the model locked.
            ModelLock lock(*this);
            m_port = command.record<CmdWordsRecord>().values[0];
        }
        if (view != nullptr)
            view->setPort(m_port);
        return;
    }
    case SetHost: {
        GfString host;
        {
            ModelLock lock(*this);
            m_host = command.record<CmdTextRecord>().text;
            // The copy made under the lock lets the view be given the host after the lock is
            // released, without reading the shared field again.
            host = m_host;
        }
        if (view != nullptr)
            view->setHost(host);
        return;
    }
    case SetFocus: {
        if (view == nullptr || getParent() == nullptr)
            return;
        ModelPanelInterface* panel = ModelPanelInterface::get();
        if (panel == nullptr)
            return;
        if (command.record<CmdWordsRecord>().values[0] != 0)
            panel->setInputFocus(getParent(), this);
        else if (getCurrentStateIndex() != 0)
            panel->releaseInputFocus(getParent(), this);
        return;
    }
    case Clear:
        if (view != nullptr) {
            // 0 picks clearAnnotation and any other value clearAll, the same choice that id 275
            // makes.
            if (command.record<CmdWordsRecord>().values[0] == 0)
                view->clearAnnotation();
            else
                view->clearAll();
        }
        return;
    case SetPassword:
        return;
    default:
        if (command.id >= First && command.id <= Last)
            executeAnnotationCommand(command);
        else
            Button::executeCommand(command);
        return;
    }
}

void Annotation::executeAnnotationCommand(CommandData& command)
{
    AnnotationView* view = getAnnotationView();
    // The range is checked again because this method is public and can be called without going
    // through executeCommand.
    if (command.id < First || command.id > Last || view == nullptr)
        return;
    const CmdAnnotationRecord& r = command.record<CmdAnnotationRecord>();
    switch (command.id) {
    case 263:
        view->setPenStyle(r.value);
        break;
    case 264:
        view->setCanvas(r.value);
        break;
    case 265:
        view->setPenWidth(r.value);
        break;
    case 266:
        view->setPenColor(r.colour);
        break;
    case 267:
        // A value above 100 is logged and the pen keeps its present opacity.
        if (r.value > 100) {
            Logger::Instance()->Log(
                LogCat::Input, LogLevel::Error, "Opacity(%d) out of range ( 0 -100 )", static_cast<int>(r.value));
            break;
        }
        Logger::Instance()->Print("setting scaled opacity to %d", r.value * 255 / 100);
        // Scales a percentage to 0 to 255, rounding down: 50 gives 12750 / 100 = 127, and 100
        // gives 255.
        view->setPenOpacity(unsigned(r.value) * 255 / 100);
        break;
    case 268:
        view->setTool(r.value, r.sides);
        break;
    case 269: {
        GfWideString text;
        // Each byte becomes one wide character. The cast keeps bytes from 0x80 up positive where
        // char is signed: 0xE9 becomes 233.
        for (const char* c = r.text; *c != '\0'; ++c)
            text.push_back(static_cast<unsigned char>(*c));
        view->typeText(text);
        break;
    }
    case 270:
        view->setFontSize(r.value);
        break;
    case 271:
        replyQuery(command);
        break;
    case 272:
        r.value == 0 ? view->undoAnnotation() : view->undoAll();
        break;
    case 273:
        r.value == 0 ? view->redoAnnotation() : view->redoAll();
        break;
    case 274:
        view->saveAnnotation();
        break;
    case 275:
        r.value == 0 ? view->clearAnnotation() : view->clearAll();
        break;
    case 276:
        view->flush();
        break;
    case 277:
        view->printAnnotation();
        break;
    default:
        break;
    }
}

// Answers a query for one setting, named by the id of the command that sets it. The item number
// sent back is that id minus 262, so 263 gives 1 and 270 gives 8; 7 stays unused because 269, the
// text command, has no setting to report.
void Annotation::replyQuery(const CommandData& command)
{
    // The view's numeric values index these tables, so the order of the names must follow those
    // values.
    static const char* const c_styles[] = { "solid", "dotted", "dashed" };
    static const char* const c_canvases[] = { "screen", "white", "black" };
    static const char* const c_tools[]
        = { "freestyle", "pointer", "line", "rectangle", "ellipse", "polygon", "text", "selector" };
    AnnotationView* view = getAnnotationView();
    if (view == nullptr)
        return;
    const CmdAnnotationQueryRecord& q = command.record<CmdAnnotationQueryRecord>();
    uint16_t item = 0;
    int32_t value = 0;
    const char* text = nullptr;
    switch (q.keyword) {
    case 263:
        item = 1, value = int32_t(view->penStyle()), text = nameOf(c_styles, 3, view->penStyle());
        break;
    case 264:
        item = 2, value = int32_t(view->canvas()), text = nameOf(c_canvases, 3, view->canvas());
        break;
    case 265:
        item = 3, value = int32_t(view->penWidth()), text = "PenWidth";
        break;
    case 266:
        item = 4, value = int32_t(view->penColor()), text = "PenColor";
        break;
    case 267: {
        // The inverse of the percent scaling, so that a percent reads back.
        const int32_t percent = int32_t(view->opacity() * 100 / 255);
        item = 5, value = percent == 100 ? 100 : percent + 1, text = "PenOpacity";
        break;
    }
    case 268:
        // The side count is sent for tool 5, the polygon, and is 0 for the others: a polygon with
        // 6 sides answers value 6 and text "polygon".
        item = 6, value = view->tool() == 5 ? int32_t(view->polygonSides()) : 0,
        text = nameOf(c_tools, 8, view->tool());
        break;
    case 270:
        item = 8, value = int32_t(view->fontSize()), text = "FontSize";
        break;
    default:
        // Other keywords get no reply at all.
        return;
    }
    nStringVariant reply(1);
    reply = text;
    StringCommandDispatcher::getInstance()->sendCustomEvent(
        uint16_t(q.port), 1, c_queryEvent, item, value, 0, 0, &reply);
}

bool Annotation::paletteOpen() const
{
    AnnotationView* view = getAnnotationView();
    return view != nullptr && view->usable() && view->isLinkActive();
}

void Annotation::channelInput(uint16_t port, uint16_t channel, int state, VORPNotification*)
{
    // Channels 360 to 399 on port 0 belong to the palette, both ends included; the rest is ignored
    // here.
    if (port != 0 || channel < 360 || channel > 399 || !paletteOpen())
        return;
    // Any non-zero state is passed on as 1. The input goes to the element that holds the focus,
    // which need not be this one.
    if (ModelPanelInterface* panel = ModelPanelInterface::get())
        panel->sendToFocus(channel, state != 0 ? 1 : 0, GfString());
}

void Annotation::levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification*)
{
    if (port != 0 || level < 100 || level > 109 || value == nullptr || !paletteOpen())
        return;
    // Levels 100 to 109 carry one byte: a value of 300 is passed on as 44.
    if (ModelPanelInterface* panel = ModelPanelInterface::get())
        panel->sendToFocusLevel(level, int(value->toUInt() & 0xFF));
}
