// The panel object model: every element of a loaded project (buttons, pages,
// popups, widgets) is a Model. A model holds the element's rectangle, its
// parent, its view, its visual states (State) and the current one, the
// addresses under which the control system reaches it (channel port and
// code, address port and code), its string and command outputs and its
// navigation neighbours. It registers with the dispatchers, which tell it of
// channel and level traffic (VORPNotification) and hand it panel commands
// (AddressElement); the page reader builds it from the attribute tokens of a
// page file (setParameter, addState).
//
// Ownership: a model owns its states and its view; it never deletes its
// parent. A model leaves the dispatchers when it is destroyed.
//
// Threads: the loading thread, the transport threads (through the
// dispatchers, which hold their locks while they call), the command parser,
// "EventLoop", the timer threads and "GraphicDraw" all reach a model. One
// recursive model mutex guards the model's fields and those of its states.
// Lock order: dispatcher locks, the marquee manager's mutex, then the model
// mutex. Views and the panel are called with the model mutex released,
// except where a comment says otherwise.
#pragma once

#include "base/GfString.h"
#include "event/AddressElement.h"
#include "event/EventPoint.h"
#include "graphics/GfRect.h"
#include "kv/KvHeld.h"
#include "kv/KvLockPtr.h"
#include "kv/KvMutex.h"
#include "ui/views/ModelView.h"
#include "xml/XmlAttributes.h"
#include "xml/XmlScale.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class NavigationEvent;
class ScrollEvent;
class State;

class Model : public AddressElement, public GfRect {
public:
    static constexpr int c_allStates = 32767;
    static constexpr int c_directionCount = 7;

    // Token ids of the button tag table that every model handles.
    enum Token : int {
        Left = 2,
        Top = 3,
        Width = 4,
        Height = 5,
        Disabled = 8,
        Hidden = 9,
        AddressCode = 15,
        ChannelCode = 16,
        AddressPort = 18,
        ChannelPort = 19,
        StringOutput = 21,
        StringOutputPort = 22,
        CommandOutput = 23,
        CommandOutputPort = 24,
        Name = 45,
        ExtraButton = 64,
        HitMode = 65,
        ButtonIndex = 66,
        UpPort = 85,
        DownPort = 86,
        LeftPort = 87,
        RightPort = 88,
        UpAddress = 89,
        DownAddress = 90,
        LeftAddress = 91,
        RightAddress = 92,
        ScrollUp = 93,
        ScrollNext = 94
    };
    enum HitMode : uint16_t { HitNone = 0, HitBounding = 1, HitActiveTouch = 2 };

    struct Neighbor {
        uint16_t port = 0;
        uint16_t address = 0;
    };

    explicit Model(Model* parent);
    ~Model() override;
    // From the model objects' pool (ObjectPool): a project load makes them
    // by the hundred thousand.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    Model(const Model&) = delete;
    // The states leave their resources; the most derived part's destructor
    // calls it before its own part goes, so that a fetch completing on its
    // thread no longer calls into a half-destroyed model.
    void leaveStateResources();
    Model& operator=(const Model&) = delete;

    // AddressElement.
    Model* getParent() const override { return m_parent; }
    void executeCommand(CommandData& command) override;
    void executeStateCommand(int state, CommandData& command) override;

    virtual void realize() = 0;
    ModelView* getView() const { return m_view.load(); }
    // Creates the element's view under the parent view; null when the
    // element has none.
    virtual ModelView* createView(ModelView* parentView) = 0;
    // The model owns the view; replacing it deletes the old one.
    void setView(std::unique_ptr<ModelView> view);

    virtual void stateUpdated(State* state);
    virtual void redrawState(State* state);
    virtual void checkFeedback();
    virtual bool setCurrentState(int number);
    virtual void resize(int left, int top, int width, int height);
    virtual void moveBy(int dx, int dy, bool refresh);
    virtual void updateView();
    // Dragging by a drag element on the model (popups): screen points, the
    // handle's screen rectangle; resumeDragStart when the media's still
    // picture has come (ok) or has not in time.
    virtual void dragStart(const EventPoint& point, const GfRect& handle) { (void)point, (void)handle; }
    virtual void dragMove(const EventPoint& point) { (void)point; }
    virtual void dragEnd(const EventPoint& point) { (void)point; }
    virtual void resumeDragStart(bool ok) { (void)ok; }
    virtual bool isDraggable() const { return false; }
    virtual void setDraggable(bool draggable) { (void)draggable; }
    virtual uint16_t getLevelPort() const { return 0; }
    // The level the model sends and shows (a bargraph's, a joystick's
    // horizontal one); 0 for a model without a level of its own.
    virtual uint16_t getLevelCode() const { return 0; }
    const std::vector<GfString>& getStringOutputs() const { return m_stringOutputs; }
    uint16_t getStringOutputPort() const { return m_stringOutputPort; }
    const std::vector<GfString>& getCommandOutputs() const { return m_commandOutputs; }
    uint16_t getCommandOutputPort() const { return m_commandOutputPort; }
    bool setParameterNoScale(int token, const char* text, const XmlAttributes* attributes);
    virtual bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale);
    virtual bool canTakeNavFocus() const { return true; }
    virtual void handleNavigation(NavigationEvent* event);
    virtual void gotNavFocus();
    virtual void lostNavFocus(bool hideOnly);
    virtual bool acceptsScroll() const { return false; }
    virtual void handleScroll(ScrollEvent* event) { (void)event; }

    // States. addState takes ownership; the first state added becomes the
    // current one. A number past the end grows the list (the gaps stay null:
    // whatever walks the states skips them).
    void addState(std::unique_ptr<State> state, int number);
    int getStateCount() const { return static_cast<int>(m_states.size()); }
    State* getState(int number) const;
    State* getCurrentState() const { return m_currentState.load(); }
    int getCurrentStateIndex() const;

    // Registers the channel and the address with the dispatchers.
    void registerElement();
    void setEnabled(bool enabled);
    void setVisible(bool visible);
    bool isEnabled() const { return m_enabled.load(); }
    bool isVisible() const { return m_visible.load(); }
    void refreshStateImages(bool rescale);
    bool hasNavNeighbors() const;
    bool hasNavFocus() const { return m_hasNavFocus.load(); }
    const Neighbor& neighborEntry(uint32_t direction) const { return m_neighbors[direction % c_directionCount]; }
    Model* getNeighbor(uint32_t direction);

    void takeModelMutex() const;
    void giveModelMutex() const;
    GfRect getRect() const;

    uint16_t getButtonIndex() const { return m_buttonIndex; }
    uint16_t getChannelCode() const { return m_channelCode; }
    uint16_t getChannelPort() const { return m_channelPort; }
    uint16_t getAddressCode() const { return m_addressCode; }
    uint16_t getAddressPort() const { return m_addressPort; }
    uint16_t getHitMode() const { return m_hitMode; }
    const GfString& getName() const { return m_name; }
    bool getScrollUpFlag() const { return m_suFlag; }
    bool getScrollNextFlag() const { return m_snFlag; }

protected:
    // Whether the view is on screen and the model visible.
    bool isShown() const;
    // A geometry token scaled with its half-pixel carry.
    void setGeometry(int token, uint32_t value, GfFixed scale);
    void unregisterElement();

private:
    Model* m_parent;
    std::unique_ptr<ModelView> m_ownedView;
    std::atomic<ModelView*> m_view { nullptr };
    std::atomic<State*> m_currentState { nullptr };
    std::vector<std::unique_ptr<State>> m_states;
    uint16_t m_buttonIndex = 0;
    uint16_t m_channelCode = 0;
    uint16_t m_channelPort = 1;
    uint16_t m_addressCode = 0;
    uint16_t m_addressPort = 1;
    uint16_t m_extraButton = 0;
    uint16_t m_hitMode = HitActiveTouch;
    uint16_t m_stringOutputPort = 1;
    std::vector<GfString> m_stringOutputs;
    uint16_t m_commandOutputPort = 1;
    std::vector<GfString> m_commandOutputs;
    bool m_xCarry = false;
    bool m_yCarry = false;
    KvMutexPtr m_modelMutex;
    GfString m_name;
    std::atomic<bool> m_enabled { true };
    std::atomic<bool> m_visible { true };
    std::array<Neighbor, c_directionCount> m_neighbors {};
    bool m_suFlag = false;
    bool m_snFlag = false;
    std::atomic<bool> m_hasNavFocus { false };
    // Where registerElement filed the model, so that the destructor takes
    // it out again.
    uint16_t m_registeredChannelPort = 0;
    uint16_t m_registeredChannel = 0;
    uint16_t m_registeredAddressPort = 0;
    uint16_t m_registeredAddress = 0;
};

// Holds a model's mutex for one scope; release() lets it go before the
// scope ends.
using ModelLock = KvHeld<&Model::takeModelMutex, &Model::giveModelMutex>;
