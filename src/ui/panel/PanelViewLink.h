// The panel as the views see it (ViewPanelInterface): the blink and marquee
// lists of the buttons, commands of the panel's own buttons, the password
// prompt of protected buttons and the text entry; and, for the drawing
// engine (GraphicPanelInterface), the current page view's video windows and
// media fills after flips and drawing passes. Beeps and the video interface
// stay the base's (the platform's).
#pragma once

#include "graphics/GraphicPanelInterface.h"
#include "ui/panel/BlinkManager.h"
#include "ui/panel/MarqueeManager.h"
#include "ui/panel/PanelServices.h"
#include "ui/views/ViewPanelInterface.h"

#include <atomic>
#include <cstdint>

class CommandParser;
class PanelKeyboard;
class PanelPageControl;
class PanelPageStore;
class TimerManager;

class PanelViewLink final : public ViewPanelInterface, public GraphicPanelInterface {
public:
    // The popup names come from the store, the current page from pages and
    // the password prompts and text entry from the keyboard, the services
    // from the panel's set.
    PanelViewLink(PanelPageStore& store, PanelPageControl& pages, PanelKeyboard& keyboard,
        const PanelServices& services, TimerManager& timers)
        : m_store(store)
        , m_pages(pages)
        , m_keyboard(keyboard)
        , m_services(services)
        , m_blink(timers)
        , m_marquee(timers)
    {
    }

    // No click reports until the master's "^MCR" sets the mask.
    uint32_t mouseClickReportMask() override { return m_mouseReportMask.load(); }
    void setMouseClickReportMask(uint32_t mask) { m_mouseReportMask.store(mask); }
    void setBlinking(Button* button, bool on) override;
    void setMarquee(Button* button, bool on) override;
    void runCommand(const GfString& text) override;
    GfString passwordPopupName(bool numeric) override;
    GfString resolvedPopupName(const GfString& name) override;
    void showPasswordPrompt(const GfString& popup, ButtonView* owner, PromptDone done) override;
    KeyboardRouter* textEntryRouter() override;
    const PanelServices& services() const override { return m_services; }
    // Where the panel's commands queue, set by whoever installs the panel;
    // until then (or once set back to null) a command is logged and dropped.
    void setCommandParser(CommandParser* parser) { m_commandParser.store(parser); }
    CommandParser* commandParser() const { return m_commandParser.load(); }
    void command(uint16_t port, const GfString& text) const;
    BlinkManager& blinkManager() { return m_blink; }
    MarqueeManager& marqueeManager() { return m_marquee; }

    // The current page view places its video windows and starts or stops
    // its media fills, when marked or forced.
    void updateVideoWindows(bool force) override;
    void updateMediaFills(bool force) override;
    void markVideoWindowsDirty() { m_videoWindowsDirty.store(true); }
    void markMediaFillsDirty() { m_mediaFillsDirty.store(true); }
    // Taken by the page on screen when it places its video windows.
    bool takeVideoWindowsDirty() { return m_videoWindowsDirty.exchange(false); }

private:
    PanelPageStore& m_store;
    PanelPageControl& m_pages;
    PanelKeyboard& m_keyboard;
    const PanelServices& m_services;
    std::atomic<uint32_t> m_mouseReportMask { 0 };
    std::atomic<CommandParser*> m_commandParser { nullptr };
    std::atomic<bool> m_videoWindowsDirty { false };
    std::atomic<bool> m_mediaFillsDirty { false };
    BlinkManager m_blink;
    MarqueeManager m_marquee;
};
