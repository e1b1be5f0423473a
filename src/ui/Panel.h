// The one object that holds a loaded project together at run time. So far it
// keeps the project's panelSetup settings and infrared and sensor addresses,
// the project's dynamic-image resource records and subpage sets, runs the
// display power (PanelPower on the platform) and the first-run screen check,
// and sends the startup string when the master opens the link. The project
// loader reaches it as its ProjectPanelReceiver through XmlLoadTargets.
//
// Pages, popups, flips, focus and touch routing join through their own
// classes (PageRegistry, PageFlipper, InputFocus, TouchRouter) once the
// page layer is in.
#pragma once

#include "ui/PanelPlatformPower.h"
#include "ui/PanelPower.h"
#include "ui/PanelSetup.h"
#include "xml/ProjectPanelReceiver.h"
#include "xml/XmlLoadTargets.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class MouseEvent;
class TimerManager;

class Panel : public ProjectPanelReceiver, public XmlLoadTargets {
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
    void addResource(const ProjectResourceRecord& resource) override;
    void addSubpageGroup(const SubpageGroupRecord& group) override;
    bool loadingSetupPages() const override;

    // XmlLoadTargets.
    ProjectPanelReceiver* projectPanel() override { return this; }

    bool setIrOutPortUser(uint32_t user, uint32_t port) { return m_setup.setIrOutPortUser(user, port); }
    uint32_t getIrPort(uint32_t index) const { return m_setup.getIrPort(index); }
    bool isIrPort(uint32_t port) const { return m_setup.isIrPort(port); }
    uint32_t getIrOutPortUser(uint32_t port) const { return m_setup.getIrOutPortUser(port); }
    uint16_t getSensorChannelCount(uint32_t port) const { return m_setup.getSensorChannelCount(port); }
    uint16_t getSensorLevelCount(uint32_t port) const { return m_setup.getSensorLevelCount(port); }

    // The screen, touch and timeout settings at start-up. A first run whose
    // screen mode changed ends the program (status 1) so that it starts
    // again, only when restartAllowed.
    void checkScreen(bool restartAllowed);
    // What ends the program for a restart (tests replace it).
    void setRestartAction(std::function<void()> action) { m_restart = std::move(action); }

    // The master opened the link ("RXON").
    void sendStartupString() { m_power.sendStartupString(); }

    // "once" 1, "on" 2, "off" 0 (any case); anything else -1.
    static int parseOnOffOnce(const GfString& text);
    // Queue "^TXT-" / "^BAT-" of the address on port 0 to the command parser.
    static void setButtonText(const GfString& text, uint32_t address);
    static void appendButtonText(const GfString& text, uint32_t address);
    // The command text of the two above.
    static GfString buttonTextCommand(const char* command, uint32_t address, const GfString& text);
    // The "MER-" report of a mouse event to the master on port 1; false for
    // a button other than 1, 2 and 4.
    static bool generateMouseEventReport(const MouseEvent& event);
    static bool mouseEventReport(const MouseEvent& event, GfString& report);

    const PanelSetup& setup() const { return m_setup; }
    PanelPower& power() { return m_power; }
    PanelPlatformPower& platformPower() { return m_platformPower; }

    // Resource records by name (the first entered stays); a copy.
    bool hasResource(const GfString& name) const;
    std::size_t resourceCount() const;
    const SubpageGroupRecord* getSubpageGroup(uint32_t id) const;

private:
    static void restartProgram();

    PanelSetup m_setup;
    PanelPlatformPower m_platformPower;
    PanelPower m_power;
    std::function<void()> m_restart = restartProgram;
    mutable std::recursive_mutex m_resourceLock;
    std::map<GfString, ProjectResourceRecord> m_resources;
    std::map<uint32_t, SubpageGroupRecord> m_subpageGroups;
};
