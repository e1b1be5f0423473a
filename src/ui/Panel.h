// The one object that holds a loaded project together at run time. It keeps
// the project's panelSetup settings and infrared and sensor addresses, the
// dynamic-image resource records and subpage sets, runs the display power
// (PanelPower on the platform) and the first-run screen check, and sends the
// startup string when the master opens the link. The project loader reaches
// it as its ProjectPanelReceiver through XmlLoadTargets.
//
// It owns the pages, popups and subpages of the project, keeps them by name
// or id, flips pages (PageFlipper: the previous-page list, "PAGE-" tracking,
// the idle flip) and shows and hides popups by name for the commands and the
// pages (PagePanelInterface). It takes the event loop's input events (touches
// through TouchRouter and PanelTouchHost), holds the navigation and
// text-input focus, executes the panel commands by family, and is the views'
// interface to the panel (ViewPanelInterface).
#pragma once

#include "command/PanelCommandReceiver.h"
#include "event/EventHandler.h"
#include "event/Router.h"
#include "event/ShownParentsInterface.h"
#include "graphics/GraphicPanelInterface.h"
#include "loader/ProjectPanelReceiver.h"
#include "loader/XmlLoadTargets.h"
#include "settings/Passcode.h"
#include "ui/BlinkManager.h"
#include "ui/MarqueeManager.h"
#include "ui/ModelPanelInterface.h"
#include "ui/MouseRouter.h"
#include "ui/PageFlipper.h"
#include "ui/PagePanelInterface.h"
#include "ui/PageRegistry.h"
#include "ui/PageTransitions.h"
#include "ui/PanelDeviceControl.h"
#include "ui/PanelFocus.h"
#include "ui/PanelInput.h"
#include "ui/PanelKeyboard.h"
#include "ui/PanelModelBuilder.h"
#include "ui/PanelPageSink.h"
#include "ui/PanelPageStore.h"
#include "ui/PanelPlatformPower.h"
#include "ui/PanelPower.h"
#include "ui/PanelResources.h"
#include "ui/PanelSetup.h"
#include "ui/PanelTouchHost.h"
#include "ui/TouchRouter.h"
#include "ui/ViewPanelInterface.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

class ExtButtonManager;
class Gesture;
class KeyboardEvent;
class KeyboardRouter;
class CommandParser;
class MouseEvent;
class Page;
class PageView;
class Popup;
class Subpage;
class SubpageGroup;
class TimerManager;
class View;

class Panel : public ProjectPanelReceiver,
              public XmlLoadTargets,
              public PagePanelInterface,
              public PanelCommandReceiver,
              public ModelPanelInterface,
              public EventHandler,
              public ViewPanelInterface,
              public GraphicPanelInterface,
              private PageFlipHooks<Page> {
public:
    static constexpr uint32_t c_restartWaitMs = 3000;

    // The program's panel, made on first use (on the main thread, during
    // start-up, before other threads run).
    static Panel* Instance();

    // A panel of its own (tests): timers on the given manager.
    explicit Panel(TimerManager* timers = nullptr);
    ~Panel() override;
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // ProjectPanelReceiver: one panelSetup element, the user IR slots, the
    // resources and the subpage sets of the project file.
    void setParameter(int id, const char* text, const XmlAttributes* attributes) override;
    bool setUserIrPort(int user, uint32_t port) override;
    void addResource(const ProjectResourceRecord& resource) override { m_resources.add(resource); }
    void addSubpageGroup(const SubpageGroupRecord& group) override { m_resources.addSubpageGroup(group); }
    bool loadingSetupPages() const override;

    // XmlLoadTargets.
    ProjectPanelReceiver* projectPanel() override { return this; }
    ExternalButtonReceiver* externalButtons() override;
    ExtButtonManager* extButtonManager() const { return m_input.extButtonManager(); }
    // The page reader's pages and popups become this panel's.
    PanelModelFactory* pageFactory() override { return &m_pageBuilder; }

    // The pages, popups and subpages, by name or id.
    PanelPageStore& pageStore() { return m_store; }
    const PanelPageStore& pageStore() const { return m_store; }

    // Start-up, once every page and popup is in: the power-up page (or
    // "__setup", or the first page by name) becomes current.
    void init();
    void showPowerUpPopups();
    // The idle countdown ran out: the idle page, when the project has one.
    void idleSleep();

    // An empty name goes back to the previous page.
    bool flip(const GfString& name, bool pushPrevious, bool sendTracking);
    PageFlipper<Page>& flipper() { return m_flipper; }
    bool showPopup(const GfString& popup, const GfString& page, bool notify);
    bool hidePopup(const GfString& popup, const GfString& page, bool notify);
    // An empty popup name asks for any shown popup.
    bool hasPopup(const GfString& popup, const GfString& page);

    // PanelCommandReceiver: the page and popup commands of the parser.
    void executeCommand(CommandData& data) override;
    // The families of panel commands (PanelCommands.cpp), each true when
    // the id is one of its own.
    bool executePageCommand(CommandData& data);
    bool executeKeyboardCommand(CommandData& data);
    bool executeDeviceCommand(CommandData& data) { return m_device.execute(data); }
    bool executePopupCommand(const char* popup, CommandData& data) override;

    // ModelPanelInterface: the project's screen (the repaint engine's until
    // the project names one) and marquee speed; video windows to place again.
    int screenWidth() override;
    int screenHeight() override;
    int marqueeSpeed() override { return static_cast<int>(m_setup.marqueeSpeed); }
    void markVideoWindowsDirty() override { m_videoWindowsDirty.store(true); }
    // Taken by the page on screen when it places its video windows.
    bool takeVideoWindowsDirty() { return m_videoWindowsDirty.exchange(false); }

    // PagePanelInterface.
    void flipToPage(const GfString& name, bool pushPrevious, bool sendTracking, const GfString& effectName,
        uint32_t direction, uint32_t time, bool force) override;
    void attachPopup(const GfString& popup, const GfString& page, bool notify) override;
    void detachPopup(const GfString& popup, const GfString& page, bool notify) override;
    void togglePopup(const GfString& popup, const GfString& page, bool notify) override;
    void closePopupGroup(const GfString& group, bool notify) override;
    void clearAllPopups(const GfString& page, bool notify) override;
    void detachPopupAnywhere(const GfString& popup, bool notify) override;
    Page* currentPage() override;
    bool pageTrack() override;

    // The screen, touch and timeout settings at start-up. A first run whose
    // screen mode changed ends the program (status 1) so that it starts
    // again, only when restartAllowed.
    void checkScreen(bool restartAllowed);
    // What ends the program for a restart (tests replace it).
    void setRestartAction(std::function<void()> action) { m_restart = std::move(action); }

    // The master opened the link ("RXON").
    void sendStartupString() { m_power.sendStartupString(); }

    const PanelSetup& setup() const { return m_setup; }
    PanelSetup& setup() { return m_setup; }
    PanelPower& power() { return m_power; }
    PanelPlatformPower& platformPower() { return m_platformPower; }

    // The resource records and subpage sets of the project.
    PanelResources& resources() { return m_resources; }
    const PanelResources& resources() const { return m_resources; }
    // ModelPanelInterface: the sets and subpages the viewers show, the
    // dynamic-image resource of a record's name.
    SubpageGroup* subpageGroup(uint32_t id) override { return m_resources.subpageGroup(id); }
    Subpage* subpageById(uint32_t id) override;
    Subpage* subpageByName(const GfString& name) override;
    std::shared_ptr<URLInterface> getResource(const GfString& name) override { return m_resources.get(name); }

private:
    static void restartProgram();
    // PageFlipHooks.
    void flipStarting(const GfString& name) override;
    void switchPages(Page* from, Page* to) override;
    void sendString(const GfString& text) override;
    static void ensureView(Page& page);
    // An empty name is the current page.
    Page* targetPage(const GfString& name);

    PanelSetup m_setup;
    PanelPlatformPower m_platformPower;
    PanelPower m_power;
    std::function<void()> m_restart = restartProgram;
    PanelResources m_resources;
    std::atomic<bool> m_videoWindowsDirty { false };
    PanelPageStore m_store;
    PageFlipper<Page> m_flipper { m_store.pages(), *this };
    // After the pages: the buttons it owns go before them.
    PanelPageSink m_pageSink { *this };
    PanelModelBuilder m_pageBuilder { m_pageSink };

    // The views' side of the panel (PanelViews.cpp) and the power seams.
public:
    // ViewPanelInterface; beeps and the video interface stay the base's (the
    // platform's). No click reports until the master's "^MCR" sets the mask.
    uint32_t mouseClickReportMask() override { return m_mouseReportMask.load(); }
    void setMouseClickReportMask(uint32_t mask) { m_mouseReportMask.store(mask); }
    void setBlinking(Button* button, bool on) override;
    void setMarquee(Button* button, bool on) override;
    void runCommand(const GfString& text) override;
    GfString passwordPopupName(bool numeric) override;
    void showPasswordPrompt(const GfString& popup, ButtonView* owner, PromptDone done) override;
    // Where runCommand queues; null (the default) is the program's parser.
    void setCommandParser(CommandParser* parser) { m_commandParser.store(parser); }
    CommandParser* commandParser() const;
    BlinkManager& blinkManager() { return m_blink; }
    MarqueeManager& marqueeManager() { return m_marquee; }

    // GraphicPanelInterface: the current page view places its video windows
    // and starts or stops its media fills, when marked or forced.
    void updateVideoWindows(bool force) override;
    void updateMediaFills(bool force) override;
    void markMediaFillsDirty() { m_mediaFillsDirty.store(true); }

    // What the setup pages ask of flips and power.
    bool isCurrentPage(const GfString& name) const;
    Page* unwindPreviousPageToUserPage();
    void invalidateScreen();
    void noteUserActivity() { m_power.noteUserActivity(); }

    // Whether a SIP call or an intercom session is up: it keeps the display
    // awake. No call until the telephony sets one.
    void setCallCheck(std::function<bool()> check) { m_platformPower.callCheck = std::move(check); }
    // Whether the touch screen has a valid calibration: the idle flip waits
    // for one (without it the way back could not be touched). Calibrated
    // until the input side sets one.
    void setCalibrationCheck(std::function<bool()> check) { m_calibrationCheck = std::move(check); }
    bool touchCalibrated() const { return !m_calibrationCheck || m_calibrationCheck(); }

private:
    void flipped(Page* to) override;
    // Start-up: the blink and marquee periods, the calibration check.
    void initServices();

    std::atomic<uint32_t> m_mouseReportMask { 0 };
    std::atomic<CommandParser*> m_commandParser { nullptr };
    std::atomic<bool> m_mediaFillsDirty { false };
    std::function<bool()> m_calibrationCheck;
    BlinkManager m_blink;
    MarqueeManager m_marquee;

    // Focus, popup groups, keyboard popups, subpages and button lookup.
public:
    // The navigation and text-input focus.
    PanelFocus& focus() { return m_focus; }
    const PanelFocus& focus() const { return m_focus; }
    // ModelPanelInterface: a model's navigation keys.
    void switchNavFocusToModel(Model* target, uint32_t direction, bool fromPageSwitch) override;
    // PagePanelInterface: a popup's view on its page.
    void setInputFocus(Popup* popup) override;
    void releaseInputFocus(Popup* popup) override;
    // ModelPanelInterface: an element's view on its page's view ("^BSF").
    void setInputFocus(Model* page, Model* element) override;
    void releaseInputFocus(Model* page, Model* element) override;
    // A release reaches the page view that got the push.
    void sendToFocus(uint32_t channel, uint32_t state, const GfString& text) override
    {
        m_focus.sendToFocus(channel, state, text);
    }
    void sendToFocusLevel(int code, int value) override { m_focus.sendToFocusLevel(code, value); }

    // A non-empty group closes its other members wherever the popup shows.
    bool setPopupGroup(const GfString& popup, const GfString& group);
    void clearPopupGroup(const GfString& group);
    // The port-0 router: pushes of 74, 75 and 78 open the keyboard, keypad
    // and virtual keyboard popups on the current page.
    static constexpr uint16_t c_keyboardChannel = 74;
    static constexpr uint16_t c_keypadChannel = 75;
    static constexpr uint16_t c_virtualKeyboardChannel = 78;
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source);
    // The program's panel joins the channel and address dispatchers (the
    // port-0 router, what is shown for address look-ups); undone when the
    // panel goes.
    void connectDispatchers();

    // The text of the state of the element at the port-0 address, as 8-bit
    // text (characters above 255 dropped); text unchanged when there is
    // no such element or state.
    void getButtonText(GfString& text, uint16_t address, int state);
    // Only when the block heap has flagged low memory: the popup on
    // "__setup" and level `level` on port 0 set to 6.
    void showLowMemoryPopup(const GfString& popup, uint16_t level);
    // Whether memory is low (the block heap's flag; tests replace it).
    void setLowMemoryCheck(std::function<bool()> check) { m_lowMemory = std::move(check); }

private:
    class DispatchLinks final : public Router, public ShownParentsInterface {
    public:
        explicit DispatchLinks(Panel& panel)
            : m_panel(panel)
        {
        }
        ~DispatchLinks() override;
        void connect();
        void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override
        {
            m_panel.channelInput(port, channel, state, source);
        }
        void shownParents(const AddressElement*& page, const AddressElement*& popup) override;

    private:
        Panel& m_panel;
        std::atomic<bool> m_connected { false };
    };
    // After a change of popups on a page: the navigation focus follows, only
    // on the page on screen.
    void rehomeNavFocus(Page* page, Page* target);
    static bool heapLowMemory();

    PanelFocus m_focus { *this };
    std::function<bool()> m_lowMemory = heapLowMemory;
    // After the focus: it leaves the dispatchers before the focus goes.
    DispatchLinks m_links { *this };

    // The system keyboard and keypad entry, the password prompt it
    // completes, the key-string player and the remote desktop's mouse router
    // (PanelKeyboard; the commands in PanelKeyboardCommands.cpp).
public:
    PanelKeyboard& keyboard() { return m_keyboard; }
    const PanelKeyboard& keyboard() const { return m_keyboard; }
    KeyboardRouter* textEntryRouter() override { return &m_keyboard.router(); }

private:
    PanelKeyboard m_keyboard { *this };

    // Event handling (PanelEvents.cpp, PanelElementEvents.cpp,
    // PanelPositionEvent.cpp): every input event of the loop reaches the
    // object model through event; touches go through the touch router.
public:
    // Every type but the light and motion sensors, the touch-sensor button
    // and NFC.
    static constexpr uint32_t c_eventMask = 0xF7FFC7FF;

    void event(Event* event) override { m_input.event(event); }
    PanelInput& input() { return m_input; }
    const PanelInput& input() const { return m_input; }
    PageTransitions& transitions() { return m_transitions; }

private:
    // Joins the application's event handlers, when there is an application.
    void joinEventLoop();

    PageTransitions m_transitions;
    // Last: the hit delays stop before the pages go.
    PanelInput m_input;

    // Queries of the master, answered at once (PanelQueries.cpp).
public:
    bool executeQueryCommand(CommandData& data);
    // Ids 163 to 176: the dynamic-image resources (PanelResourceCommands.cpp).
    bool executeResourceCommand(CommandData& data);

    // The power, input, pointer, IR, platform and sound commands
    // (PanelDeviceControl).
public:
    static constexpr int c_panelInfoTexts = PanelDeviceControl::c_panelInfoTexts;
    GfString panelInfoText(int number) const { return m_device.panelInfoText(number); }
    uint32_t popupNotifyMode() const { return m_device.popupNotifyMode(); }

private:
    PanelDeviceControl m_device { *this };

    // The docking cradle's passcode store: the loader fills it from
    // "passcode.leq", the dock and cradle-release events reach it.
public:
    Passcode* passcode() override { return m_passcode.get(); }

private:
    std::unique_ptr<Passcode> m_passcode = std::make_unique<Passcode>();
};
