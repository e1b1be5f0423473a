/*
 * Gives panel elements their common behaviour: tokens and states fill a model, registerElement
 * files it under the codes read so far, and commands then change its rectangle, flags or states.
 * Registration therefore has to follow the tokens that set the ports and codes. The current state
 * and the view are atomic pointers that can be read without the model mutex, while the runtime
 * setters change the rectangle and flags under it. Changes are passed on to the view, and
 * stateUpdated tells the panel when the visible state carries a video window.
 */
#include "ui/widgets/Model.h"

#include "base/Logger.h"
#include "base/ObjectPool.h"
#include "core/App.h"
#include "event/AddressDispatcher.h"
#include "event/ChannelDispatcher.h"
#include "event/CommandData.h"
#include "event/NavigationEvent.h"
#include "event/NavigationFocusEvent.h"
#include "graphics/GfGraphic.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/State.h"
#include "xml/XmlParser.h"

#include <cstring>

namespace {

// These three go with each lock taken in takeModelMutex, so the mutex layer is given this fixed
// place and not the place of the caller.
constexpr const char* c_mutexFile = "src/ui/Model.h";
constexpr int c_mutexLine = 177;
constexpr const char* c_mutexFunction = "void Model::takeModelMutex()";

enum CommandId : uint32_t { Resize = 44, Show = 45, Enable = 46, ViewCommand = 111 };

} // namespace

Model::Model(Model* parent)
    : m_parent(parent)
    , m_modelMutex(makeKvMutex())
{
}

// Derived elements inherit this operator, so size is that of the whole derived object. The virtual
// destructor makes the matching delete receive the same size, which the pool gets back with the
// block.
void* Model::operator new(std::size_t size)
{
    return pooledNew(size);
}

void Model::operator delete(void* block, std::size_t size) noexcept
{
    pooledDelete(block, size);
}

Model::~Model()
{
    // Comes first, so that the dispatchers no longer list the model while its view and states are
    // taken apart.
    unregisterElement();
    // Views and states may take the mutex while they go.
    m_view.store(nullptr);
    // Members go in reverse order of declaration, and the mutex is declared after the view and the
    // states. Left to the implicit destruction, they would outlive the mutex, so they are emptied
    // here. Each atomic pointer is cleared before its object goes, so getView and getCurrentState
    // give null meanwhile.
    m_ownedView.reset();
    m_currentState.store(nullptr);
    m_states.clear();
}

void Model::leaveStateResources()
{
    // A file whose states skip a number leaves empty slots between them.
    for (const std::unique_ptr<State>& state : m_states)
        if (state)
            state->leaveResources();
}

void Model::takeModelMutex() const
{
    kvMutexLock(m_modelMutex.get(), -1, c_mutexFile, c_mutexLine, c_mutexFunction, "");
}

void Model::giveModelMutex() const
{
    kvMutexUnlock(m_modelMutex.get());
}

GfRect Model::getRect() const
{
    // The copy is made under the mutex, so a caller gets four edges that belong together even
    // while resize or moveBy runs on another thread.
    ModelLock lock(*this);
    return GfRect { left, top, right, bottom };
}

void Model::setView(std::unique_ptr<ModelView> view)
{
    // The pointer is switched before the assignment deletes the old view, so getView already gives
    // the new one by then. A null view leaves the model without one.
    m_view.store(view.get());
    m_ownedView = std::move(view);
}

void Model::addState(std::unique_ptr<State> state, int number)
{
    // A rejected state is deleted on return, as the parameter owns it.
    if (!state || number < 0)
        return;
    ModelLock lock(*this);
    // Adding number 2 to an empty list makes three slots, with 0 and 1 left null.
    if (static_cast<std::size_t>(number) >= m_states.size())
        m_states.resize(static_cast<std::size_t>(number) + 1);
    state->setStateNumber(static_cast<uint32_t>(number));
    State* added = state.get();
    // Replacing the current state deletes it in the move below, so the pointer is dropped first.
    // The check after the move then makes the replacement current.
    if (m_states[static_cast<std::size_t>(number)].get() == m_currentState.load())
        m_currentState.store(nullptr);
    m_states[static_cast<std::size_t>(number)] = std::move(state);
    if (!m_currentState.load())
        m_currentState.store(added);
}

State* Model::getState(int number) const
{
    if (number < 0 || number >= getStateCount())
        return nullptr;
    return m_states[static_cast<std::size_t>(number)].get();
}

// Gives 0 both for state 0 and when there is no current state, so the result alone does not prove
// that a state exists.
int Model::getCurrentStateIndex() const
{
    const State* current = m_currentState.load();
    for (std::size_t i = 0; current && i < m_states.size(); ++i)
        if (m_states[i].get() == current)
            return static_cast<int>(i);
    return 0;
}

void Model::registerElement()
{
    // A model realized again keeps one entry each: a second entry would
    // outlive the model, as the destructor takes out only one.
    unregisterElement();
    // Code 0 means that the element has no channel, and likewise no address below. The port and
    // code are remembered as filed, because a later token may change the configured ones and the
    // entry must still be found.
    if (m_channelCode != 0) {
        ChannelDispatcher::getInstance()->registerElement(this, m_channelPort, m_channelCode);
        m_registeredChannelPort = m_channelPort;
        m_registeredChannel = m_channelCode;
    }
    if (m_addressCode != 0) {
        AddressDispatcher::getInstance()->registerElement(this, m_addressPort, m_addressCode);
        m_registeredAddressPort = m_addressPort;
        m_registeredAddress = m_addressCode;
    }
}

void Model::unregisterElement()
{
    if (m_registeredChannel != 0)
        ChannelDispatcher::getInstance()->unregisterElement(this, m_registeredChannelPort, m_registeredChannel);
    if (m_registeredAddress != 0)
        AddressDispatcher::getInstance()->unregisterElement(this, m_registeredAddressPort, m_registeredAddress);
    // Zeroing the remembered codes makes a second call do nothing, so both registerElement and the
    // destructor can call this without checking.
    m_registeredChannel = 0;
    m_registeredAddress = 0;
}

bool Model::isShown() const
{
    const ModelView* view = getView();
    return view && view->isOnScreen() && isVisible();
}

void Model::setEnabled(bool enabled)
{
    {
        ModelLock lock(*this);
        m_enabled.store(enabled);
    }
    // Called after the inner scope has released the mutex, as the view may take locks of its own.
    if (ModelView* view = getView())
        view->enabledChanged();
}

void Model::setVisible(bool visible)
{
    {
        ModelLock lock(*this);
        m_visible.store(visible);
    }
    ModelView* view = getView();
    if (!view)
        return;
    view->visibilityChanged();
    // Asks the view and not isShown, which also needs the visible flag. That flag is already false
    // when hiding, so isShown would keep the state from being told to leave the screen.
    if (view->isOnScreen())
        if (State* state = getCurrentState())
            state->setOnScreen(visible, true);
}

void Model::refreshStateImages(bool rescale)
{
    ModelLock lock(*this);
    for (const std::unique_ptr<State>& state : m_states) {
        if (!state)
            continue;
        // Layouts are marked before the refresh, so that the images are refreshed with the new
        // size already noted. Without rescale the layouts stay as they are.
        if (rescale)
            state->markLayouts();
        state->refreshImage(false);
    }
}

bool Model::hasNavNeighbors() const
{
    for (const Neighbor& n : m_neighbors)
        if (n.address != 0)
            return true;
    return false;
}

Model* Model::getNeighbor(uint32_t direction)
{
    const Neighbor& n = neighborEntry(direction);
    Logger::Instance()->Log(LogCat::Misc, LogLevel::Diag, "Model::getNeighbor: dir=%d port=%d address=%d",
        static_cast<int>(direction), n.port, n.address);
    // Address 0 means no neighbour that way. The cast below also gives null when the address
    // belongs to an element that is not a Model.
    if (n.address == 0)
        return nullptr;
    return dynamic_cast<Model*>(AddressDispatcher::getInstance()->getElement(n.port, n.address, true));
}

void Model::stateUpdated(State* state)
{
    State* current = getCurrentState();
    // Null stands for the model as a whole, as executeCommand passes it. A state other than the
    // current one has no effect on the video windows.
    if (state && state != current)
        return;
    if (isShown() && current && current->getVideoWindow() != 0)
        ModelPanelInterface::get()->markVideoWindowsDirty();
}

void Model::redrawState(State* state)
{
    ModelView* view = getView();
    if (view && state && state == getCurrentState())
        view->invalidate();
}

void Model::checkFeedback()
{
    // The base model falls back to state 0; elements with real feedback override this.
    setCurrentState(0);
}

bool Model::setCurrentState(int number)
{
    if (number < 0 || number >= getStateCount())
        return false;
    State* next = getState(number);
    if (!next)
        return false;
    State* old = getCurrentState();
    // Choosing the current state again is a success with nothing to do, unless it has a level
    // format: then it goes through the whole switch again, so that the view is refreshed.
    if (next == old && !next->hasLevelFormat())
        return true;
    if (old)
        old->setOnScreen(false, true);
    if (isShown())
        next->setOnScreen(true, true);
    // Must run before the pointer changes, because stateUpdated ignores a state that is not
    // current. For the same reason the call for the new state comes after the store. Together they
    // report a video window that goes as well as one that comes.
    stateUpdated(old);
    {
        ModelLock lock(*this);
        m_currentState.store(next);
    }
    stateUpdated(next);
    if (ModelView* view = getView())
        view->refresh();
    return true;
}

// Later checks overwrite earlier ones, so the code names the last rule
// broken. An element without a parent (a page or popup) is held to the
// screen and to the smallest size only.
void Model::resize(int l, int t, int width, int height)
{
    ModelPanelInterface* panel = ModelPanelInterface::get();
    const int screenWidth = panel->screenWidth();
    const int screenHeight = panel->screenHeight();
    ModelLock lock(*this);
    int error = 0;
    if (l < 0 || l + width >= screenWidth)
        error = 1;
    if (t < 0 || t + height >= screenHeight)
        error = 2;
    // Stays an empty rectangle when there is no parent, and then serves only the log below.
    GfRect p { 0, 0, -1, -1 };
    if (m_parent) {
        // Takes the parent's mutex while this model's own is held, so the order between the two is
        // child first, then parent.
        p = m_parent->getRect();
        // With a parent whose right edge is 99, a request for left 100 and width 3 sets 4, then 6,
        // then 7, and 7 is logged if the vertical checks pass. Codes 3 and 4 each stand for two
        // rules here.
        if (height <= 3)
            error = 3;
        if (width <= 3)
            error = 4;
        if (t < p.top)
            error = 3;
        if (t > p.bottom)
            error = 4;
        if (l < p.left)
            error = 5;
        if (l > p.right)
            error = 6;
        if (l + width >= p.right + 1)
            error = 7;
        if (t + height >= p.bottom + 1)
            error = 8;
    } else if (width <= 3 || height <= 3) {
        error = height <= 3 ? 3 : 4;
    }
    const GfRect old { left, top, right, bottom };
    Logger::Instance()->Log(LogCat::Button, LogLevel::Diag,
        "Model::resize NEW: nx=[%d], ny=[%d], width=[%d], height=[%d]; OLD: x[%d], y[%d], "
        "width[%d], height[%d], error=[%d]",
        l, t, width, height, old.left, old.top, old.width(), old.height(), error);
    if (error != 0) {
        // A refused request leaves the rectangle, the view and the images untouched; the mutex is
        // let go before the warning is written.
        lock.release();
        Logger::Instance()->Log(LogCat::Command, LogLevel::Warn,
            "Error: %d Canvas %d/%d Button(%d/%d) resize out of bounds: parent left/top %d/%d "
            "@ %d x %d, requested left/top %d/%d @ %d x %d",
            error, screenWidth, screenHeight, m_addressCode, m_addressPort, p.left, p.top, p.width(), p.height(), l, t,
            width, height);
        return;
    }
    left = l;
    top = t;
    // Right and bottom are inclusive: left 10 with width 50 gives right 59.
    right = l + width - 1;
    bottom = t + height - 1;
    const bool sameSize = old.width() == width && old.height() == height;
    ModelView* view = getView();
    const bool shown = isShown();
    // The view is called here with the model mutex still held, unlike in moveBy. The old area is
    // invalidated too, or the element's former picture would stay on the screen.
    if (view) {
        view->setRect(GfRect { left, top, right, bottom });
        view->calcTextRect();
        view->updateGeometry();
        if (shown)
            GfGraphic::getInstance()->AddInvalid(old);
    }
    // A pure move keeps its images and needs only the new area invalidated. A new size marks the
    // layouts and refreshes the image of each state.
    if (sameSize) {
        if (shown)
            GfGraphic::getInstance()->AddInvalid(GfRect { left, top, right, bottom });
    } else {
        refreshStateImages(true);
    }
}

// Shifts both edges of each axis, so the size is kept. Nothing is checked against the parent or
// the screen, so the caller answers for the bounds.
void Model::moveBy(int dx, int dy, bool refresh)
{
    ModelView* view = getView();
    {
        ModelLock lock(*this);
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        if (refresh && !(view && view->isTextArea()))
            refreshStateImages(false);
    }
    if (view) {
        // The mutex is released by now, so the rectangle is read again through getRect instead of
        // from the fields.
        view->setRect(getRect());
        view->calcTextRect();
        view->updateGeometry();
    }
}

void Model::updateView()
{
    if (ModelView* view = getView()) {
        view->calcTextRect();
        view->updateGeometry();
    }
}

bool Model::setParameterNoScale(int token, const char* text, const XmlAttributes* attributes)
{
    return setParameter(token, text, attributes, c_FixedOne, c_FixedOne);
}

// Sizes are stored as an end edge counted from the start edge, so Left must come before Width and
// Top before Height. Setting a start edge alone does not move the end edge.
void Model::setGeometry(int token, uint32_t value, GfFixed scale)
{
    const bool horizontal = token == Left || token == Width;
    bool& carry = horizontal ? m_xCarry : m_yCarry;
    int& start = horizontal ? left : top;
    int& end = horizontal ? right : bottom;
    const bool isEdge = token == Left || token == Top;
    if (scale == c_FixedOne) {
        if (isEdge)
            start = static_cast<int>(value);
        else
            end = start - 1 + static_cast<int>(value);
        return;
    }
    // The product has 8 fraction bits, and bit 0x80 is its half pixel. At scale 384, which is 1.5,
    // Left 5 gives 1920: start 7 and the carry set. Width 5 also gives 7, the carry adds 1, and
    // end becomes 14, so the element is 8 wide.
    const uint32_t p = value * static_cast<uint32_t>(scale);
    // A carry from the edge is kept for the size that follows, so the fraction cut from the start
    // is made up at the end.
    if (!carry)
        carry = (p & 0x80) != 0;
    if (isEdge)
        start = static_cast<int>(p >> 8);
    else
        end = start - 1 + static_cast<int>(p >> 8) + (carry ? 1 : 0);
}

bool Model::setParameter(int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    (void)attributes;
    const uint32_t value = XmlParser::toUnsigned(text);
    // Ports and codes keep only the low 16 bits, so 65537 would be stored as 1.
    const uint16_t word = static_cast<uint16_t>(value);
    switch (token) {
    case Left:
    case Width:
        setGeometry(token, value, xScale);
        break;
    case Top:
    case Height:
        setGeometry(token, value, yScale);
        break;
    case Disabled:
        // The token states the opposite of the flag: any value other than 0 disables. It goes
        // through the setter, so an existing view is told.
        setEnabled(value == 0);
        break;
    case Hidden:
        setVisible(value == 0);
        break;
    case AddressCode:
        m_addressCode = word;
        break;
    case ChannelCode:
        m_channelCode = word;
        break;
    case AddressPort:
        m_addressPort = word;
        break;
    case ChannelPort:
        m_channelPort = word;
        break;
    case StringOutput:
        // Each token adds one more string, so repeated tokens build a list in file order; empty
        // text adds nothing.
        if (text && text[0])
            m_stringOutputs.emplace_back(text);
        break;
    case StringOutputPort:
        m_stringOutputPort = word;
        break;
    case CommandOutput:
        if (text && text[0])
            m_commandOutputs.emplace_back(text);
        break;
    case CommandOutputPort:
        m_commandOutputPort = word;
        break;
    case Name:
        m_name = text ? text : "";
        break;
    case ExtraButton:
        m_extraButton = word;
        break;
    case HitMode: {
        static const XmlTag c_hitModes[]
            = { { "bounding", HitBounding }, { "activeTouch", HitActiveTouch }, { "", 0 } };
        m_hitMode = static_cast<uint16_t>(XmlParser::lookupTag(c_hitModes, text ? text : ""));
        break;
    }
    case ButtonIndex:
        m_buttonIndex = word;
        break;
    // Port and address of a neighbour come as separate tokens in either order. The entry counts as
    // a neighbour once its address is not 0.
    case LeftPort:
        m_neighbors[NavigationEvent::Left].port = word;
        break;
    case RightPort:
        m_neighbors[NavigationEvent::Right].port = word;
        break;
    case DownPort:
        m_neighbors[NavigationEvent::Down].port = word;
        break;
    case UpPort:
        m_neighbors[NavigationEvent::Up].port = word;
        break;
    case LeftAddress:
        m_neighbors[NavigationEvent::Left].address = word;
        break;
    case RightAddress:
        m_neighbors[NavigationEvent::Right].address = word;
        break;
    case DownAddress:
        m_neighbors[NavigationEvent::Down].address = word;
        break;
    case UpAddress:
        m_neighbors[NavigationEvent::Up].address = word;
        break;
    case ScrollUp:
        m_suFlag = value == 1;
        break;
    case ScrollNext:
        m_snFlag = value == 1;
        break;
    default:
        break;
    }
    // Unknown tokens give true as well, so the result does not tell a derived class whether the
    // token was used here.
    return true;
}

void Model::executeCommand(CommandData& command)
{
    const CmdWordsRecord& words = command.record<CmdWordsRecord>();
    switch (command.id) {
    case Resize:
        // The command carries edges while resize wants sizes. Values 10, 10, 60, 40 become width
        // 50 and height 30, and resize then stores right 59 and bottom 39, so the last two values
        // lie just outside the element.
        resize(words.values[0], words.values[1], words.values[2] - words.values[0], words.values[3] - words.values[1]);
        break;
    case Show:
        setVisible(words.values[0] != 0);
        break;
    case Enable:
        setEnabled(words.values[0] != 0);
        // Runs after the flag has changed, so an override can choose the state that suits the new
        // setting.
        checkFeedback();
        break;
    case ViewCommand:
        if (ModelView* view = getView())
            view->executeViewCommand(command);
        break;
    default:
        Logger::Instance()->Log(
            LogCat::Button, LogLevel::Diag, "Model::executeCommand unhandled %d", static_cast<int>(command.id));
        break;
    }
    stateUpdated(nullptr);
}

void Model::executeStateCommand(int number, CommandData& command)
{
    if (number == c_allStates) {
        for (int i = 0; i < getStateCount(); ++i) {
            // Gaps in the state list are null and are skipped. A single number out of range also
            // gives null below, and the command is then dropped.
            if (State* state = getState(i)) {
                state->executeCommand(command);
                stateUpdated(state);
            }
        }
        return;
    }
    if (State* state = getState(number)) {
        state->executeCommand(command);
        stateUpdated(state);
    }
}

void Model::handleNavigation(NavigationEvent* event)
{
    const uint32_t direction = event->getDirection();
    Logger::Instance()->Log(
        LogCat::Misc, LogLevel::Diag, "Model::handleNavigation: dir=%d", static_cast<int>(direction));
    // Tested before the range check, so that Select never moves the focus; the base model does
    // nothing with it.
    if (direction == NavigationEvent::Select)
        return;
    if (direction <= NavigationEvent::Up) {
        // Without a neighbour in that direction this passes null, so the panel decides what
        // becomes of the focus.
        ModelPanelInterface::get()->switchNavFocusToModel(getNeighbor(direction), 0, false);
        return;
    }
    Logger::Instance()->Log(
        LogCat::Misc, LogLevel::Warn, "Model::handleNavigation: unknown direction 0x%ud", direction);
}

void Model::gotNavFocus()
{
    Logger::Instance()->Log(LogCat::Misc, LogLevel::Diag, "Model::gotNavFocus for [%s] @ 0x%lX", m_name.c_str(),
        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
    // Set before the event is posted, so whoever handles the event already finds hasNavFocus true.
    // The event holds a plain pointer to this model.
    m_hasNavFocus.store(true);
    App::getInstance()->postEvent(new NavigationFocusEvent(0x80000, 1, this));
}

void Model::lostNavFocus(bool hideOnly)
{
    Logger::Instance()->Log(LogCat::Misc, LogLevel::Diag, "Model::lostNavFocus for [%s] @ 0x%lX bHideNavFocusOnly=%d",
        m_name.c_str(), static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)), hideOnly ? 1 : 0);
    // When only hidden, the focus still belongs to the model: the flag stays set and no event is
    // posted.
    if (hideOnly)
        return;
    m_hasNavFocus.store(false);
    App::getInstance()->postEvent(new NavigationFocusEvent(0x80000, 0, this));
}
