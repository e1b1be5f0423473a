// The one object that holds a loaded project together at run time: the
// facade that implements the pages', commands', models' and event loop's
// interfaces to the panel by forwarding to the parts that own their fields.
// Each part is made with the sibling parts it uses and PanelPageControl for
// the pages on screen; none holds the panel.
#pragma once

#include "base/TimerInterface.h"
#include "command/PanelCommandReceiver.h"
#include "event/EventHandler.h"
#include "ui/panel/PageFlipper.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/panel/PageTransitions.h"
#include "ui/panel/PanelDeviceControl.h"
#include "ui/panel/PanelDispatchLinks.h"
#include "ui/panel/PanelFocus.h"
#include "ui/panel/PanelInput.h"
#include "ui/panel/PanelKeyboard.h"
#include "ui/panel/PanelLoadTargets.h"
#include "ui/panel/PanelPageControl.h"
#include "ui/panel/PanelPageStore.h"
#include "ui/panel/PanelPlatformPower.h"
#include "ui/panel/PanelPower.h"
#include "ui/panel/PanelResources.h"
#include "ui/panel/PanelServices.h"
#include "ui/panel/PanelSetup.h"
#include "ui/panel/PanelViewLink.h"
#include "ui/widgets/ModelPanelInterface.h"

#include <functional>
#include <memory>

class Page;
class Popup;
class Subpage;
class SubpageGroup;
class TimerManager;

class Panel : public PagePanelInterface,
              public PanelPageControl,
              public PanelCommandReceiver,
              public ModelPanelInterface,
              public EventHandler,
              private PageFlipHooks<Page> {
public:
    // Every event type but the light and motion sensors, the touch-sensor
    // button and NFC.
    static constexpr uint32_t c_eventMask = 0xF7FFC7FF;

    // The program's panel, made on first use (on the main thread, during
    // start-up, before other threads run).
    static Panel* Instance();
    // A panel of its own (tests): timers on the given manager.
    explicit Panel(TimerManager& timers = programTimers());
    ~Panel() override;
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    const PanelSetup& setup() const { return m_setup; }
    PanelPower& power() { return m_power; }
    PanelPlatformPower& platformPower() { return m_platformPower; }
    PanelResources& resources() { return m_resources; }
    PanelPageStore& pageStore() { return m_store; }
    PageFlipper<Page>& flipper() { return m_flipper; }
    PanelFocus& focus() { return m_focus; }
    PanelKeyboard& keyboard() { return m_keyboard; }
    const MouseRouterSource& mouseRouterSource() const { return m_keyboard; }
    PanelInput& input() { return m_input; }
    const PanelLift& lift() const { return m_input; }
    const PanelDeviceControl& device() const { return m_device; }
    PanelViewLink& views() { return m_views; }
    PanelLoadTargets& loadTargets() { return m_loadTargets; }
    Passcode* passcode() { return m_loadTargets.passcode(); }

    // The application's services, handed over by the panel's maker before
    // the project loads and before other threads reach the panel; the parts
    // keep the panel's set and read it at each use.
    void setServices(const PanelServices& services) { m_services = services; }
    // PagePanelInterface and ModelPanelInterface: the pages' and the
    // element models' way to the same set.
    const PanelServices& services() const override { return m_services; }

    // Start-up, once every page and popup is in: the power-up page (or
    // "__setup", or the first page by name) becomes current.
    void init();
    void showPowerUpPopups();
    // The screen, touch and timeout settings at start-up. A first run whose
    // screen mode changed ends the program (status 1) so that it starts
    // again, only when restartAllowed.
    void checkScreen(bool restartAllowed);
    // What ends the program for a restart (tests replace it).
    void setRestartAction(std::function<void()> action) { m_restart = std::move(action); }
    // The program's panel joins the channel and address dispatchers.
    void connectDispatchers() { m_links.connect(); }
    // The idle countdown ran out: the idle page, when the project has one.
    void idleSleep();
    // The master opened the link ("RXON").
    void sendStartupString() { m_power.sendStartupString(); }

    // Flips (an empty name goes back to the previous page) and popups (an
    // empty popup name asks for any shown popup).
    bool flip(const GfString& name, bool pushPrevious, bool sendTracking);
    bool showPopup(const GfString& popup, const GfString& page, bool notify) override;
    bool hidePopup(const GfString& popup, const GfString& page, bool notify) override;
    bool hasPopup(const GfString& popup, const GfString& page) override;
    // A non-empty group closes its other members wherever the popup shows.
    bool setPopupGroup(const GfString& popup, const GfString& group);
    void clearPopupGroup(const GfString& group);
    bool isCurrentPage(const GfString& name) const;
    Page* unwindPreviousPageToUserPage();
    void invalidateScreen();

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
    int popupReportMode() override;
    bool pageTrack() override;
    void setInputFocus(Popup* popup) override;
    void releaseInputFocus(Popup* popup) override;

    // PanelCommandReceiver and the families of panel commands, each true
    // when the id is one of its own.
    void executeCommand(CommandData& data) override;
    bool executePopupCommand(const char* popup, CommandData& data) override;
    bool executePageCommand(CommandData& data);
    bool executeKeyboardCommand(CommandData& data);
    bool executeDeviceCommand(CommandData& data) { return m_device.execute(data); }
    bool executeQueryCommand(CommandData& data);
    bool executeResourceCommand(CommandData& data);

    // ModelPanelInterface: the project's screen (the repaint engine's until
    // the project names one), marquee speed, video windows to place again,
    // subpage sets, subpages and resources, focus and text entry.
    int screenWidth() override;
    int screenHeight() override;
    int marqueeSpeed() override { return static_cast<int>(m_setup.marqueeSpeed); }
    void markVideoWindowsDirty() override { m_views.markVideoWindowsDirty(); }
    SubpageGroup* subpageGroup(uint32_t id) override { return m_resources.subpageGroup(id); }
    Subpage* subpageById(uint32_t id) override;
    Subpage* subpageByName(const GfString& name) override;
    std::shared_ptr<URLInterface> getResource(const GfString& name) override { return m_resources.get(name); }
    void switchNavFocusToModel(Model* target, uint32_t direction, bool fromPageSwitch) override;
    void setInputFocus(Model* page, Model* element) override;
    void releaseInputFocus(Model* page, Model* element) override;
    // A release reaches the page view that got the push.
    void sendToFocus(uint32_t channel, uint32_t state, const GfString& text) override;
    void sendToFocusLevel(int code, int value) override { m_focus.sendToFocusLevel(code, value); }

    // EventHandler: every input event of the loop.
    void event(Event* event) override { m_input.event(event); }
    void noteUserActivity() { m_power.noteUserActivity(); }
    // Whether the touch screen has a valid calibration: the idle flip waits
    // for one (without it the way back could not be touched).
    void setCalibrationCheck(std::function<bool()> check) { m_calibrationCheck = std::move(check); }
    bool touchCalibrated() const { return !m_calibrationCheck || m_calibrationCheck(); }

    // Only when the block heap has flagged low memory: the popup on
    // "__setup" and level `level` on port 0 set to 6.
    void showLowMemoryPopup(const GfString& popup, uint16_t level);
    // Whether memory is low (the block heap's flag; tests replace it).
    void setLowMemoryCheck(std::function<bool()> check) { m_lowMemory = std::move(check); }

private:
    static void restartProgram();
    static bool heapLowMemory();
    static void ensureView(Page& page);
    // PageFlipHooks.
    void leavingPage() override;
    void flipStarting(const GfString& name) override;
    void switchPages(Page* from, Page* to) override;
    void sendString(const GfString& text) override;
    void flipped(Page* to) override;
    // An empty name is the current page.
    Page* targetPage(const GfString& name);
    // After a change of popups on a page: the navigation focus follows, only
    // on the page on screen.
    void rehomeNavFocus(Page* page, Page* target);
    // Start-up: the blink and marquee periods, the keyboard's keys.
    void initServices();
    // Once the power-up page is shown: a touch screen without a calibration
    // could not be used, so its lost-calibration page asks for one.
    void checkCalibration();
    // Joins the application's event handlers, when there is an application.
    void joinEventLoop();

    // Before the parts: each keeps a reference to it.
    PanelServices m_services;
    PanelSetup m_setup;
    PanelPlatformPower m_platformPower { m_services };
    PanelPower m_power;
    std::function<void()> m_restart = restartProgram;
    PanelResources m_resources;
    PanelPageStore m_store;
    PageFlipper<Page> m_flipper { m_store.pages(), *this };
    // After the pages: the buttons it owns go before them.
    PanelLoadTargets m_loadTargets { m_setup, m_resources, m_store, m_input, m_services };
    std::function<bool()> m_calibrationCheck;
    PanelViewLink m_views;
    PanelFocus m_focus { *this };
    std::function<bool()> m_lowMemory = heapLowMemory;
    // After the focus: it leaves the dispatchers before the focus goes.
    PanelDispatchLinks m_links { m_store, *this, m_services };
    PanelKeyboard m_keyboard { m_store, *this, m_focus, m_views };
    PageTransitions m_transitions;
    // The hit delays stop before the pages go.
    PanelInput m_input;
    PanelDeviceControl m_device { { m_setup, m_power, m_input, m_keyboard, m_views, m_store, *this, *this,
        m_services } };
};
