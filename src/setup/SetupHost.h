// What the setup pages do to the rest of the panel, all on port 0: panel
// commands for the command parser, channel feedback and level values for the
// dispatchers, page flips and popups on the panel, and the router
// registration of port 0. The program's host is SetupPanelHost; tests record
// the calls instead, in the order they are made.
#pragma once

#include "base/GfString.h"
#include "ui/panel/KeyboardRouter.h"

#include <cstdint>

class Router;

// owner: the page manager; text: the typed line, null when the entry ended
// without one.
using SetupKeyboardDone = void (*)(void* owner, const char* text);

class SetupHost {
public:
    virtual ~SetupHost() = default;

    // Queued for the command parser's thread (port 0).
    virtual void command(const GfString& text) = 0;
    virtual void setChannel(uint16_t channel, int state) = 0;
    // An unsigned-byte value.
    virtual void sendLevel(uint16_t level, uint8_t value) = 0;
    // An unsigned 16-bit value.
    virtual void sendLevel16(uint16_t level, uint16_t value) { sendLevel(level, static_cast<uint8_t>(value)); }
    // The panel's display-off timeout and idle-page minutes.
    virtual void applyDisplayTimeout(uint32_t value) { (void)value; }
    virtual void setIdleTimeout(uint32_t minutes) { (void)minutes; }

    // The four dispatchers of port 0 (channel, level, address, string and
    // command), in that order.
    virtual void registerRouter(Router* router) = 0;
    virtual void unregisterRouter(Router* router) = 0;

    virtual void flipToPage(const GfString& name) = 0;
    // Opens a system keyboard or keypad popup for a page manager with an
    // initial text and a prompt; onDone gets the owner and the entered text
    // when the entry is finished (an abandoned entry calls nothing).
    virtual void showKeyboard(
        const GfString& popup, const GfString& initial, const GfString& prompt, void* owner, KeyboardCallback onDone)
        = 0;
    // An empty page name is the current page.
    virtual void attachPopup(const GfString& popup, const GfString& page) = 0;
    virtual void detachPopupAnywhere(const GfString& popup) = 0;
    virtual bool isPopup(const GfString& name) = 0;
    virtual GfString currentPageName() = 0;
    // Leaves the setup pages: back to the last user page, else to the
    // project's power-up page. True when there was a user page to go back to.
    virtual bool leaveSetupPages() = 0;
    // The input manager ends a running touch calibration without saving it.
    virtual void cancelCalibration() = 0;
    // The held reboot and shutdown buttons, after the network page has
    // applied its pending settings: a short pause, then the panel reboots
    // (App::rebootSystem) or sleeps.
    virtual void reboot() = 0;
    virtual void shutdown() = 0;
    // The project's shutdown string to the master, sent before the network
    // settings are applied, while the link still stands.
    virtual void sendShutdownString() { }
    // The resolution page: the state of its key (channel 24) and its cancel.
    virtual void resolutionKey(bool pressed) { (void)pressed; }
    virtual void cancelResolution() { }
    // The input manager starts the touch calibration; whether it offers the
    // touch adjustment, and its page.
    virtual void startCalibration() { }
    virtual bool hasTouchAdjustment() { return false; }
    virtual void showTouchAdjustment() { }
    // A file of the system sound directory.
    virtual GfString systemSoundPath(const GfString& name) { return name; }
    // The password the secure security profiles put in passcode slot 4 and
    // the web password: configuration, never built in; empty when none is
    // configured.
    virtual GfString secureDefaultPassword() { return GfString(); }
    // The whole screen is drawn again (a setting changed what pages show).
    virtual void invalidateScreen() { }
    // The focused view (the annotation pen) takes a colour, given with code.
    virtual void sendFocusColor(int code, uint32_t colour)
    {
        (void)code;
        (void)colour;
    }
    // On the current page.
    virtual bool hasPopup(const GfString& popup)
    {
        (void)popup;
        return false;
    }
    virtual void detachPopup(const GfString& popup) { detachPopupAnywhere(popup); }
    // The screen of the project (width, height) as the panel shows it.
    virtual int screenWidth() = 0;
    virtual int screenHeight() = 0;

    // A keyboard or keypad popup for a page manager, whose operation gets the
    // typed text when the entry ends with one.
    virtual void showKeyboard(
        const GfString& popup, const char* initial, const char* prompt, void* owner, SetupKeyboardDone done)
    {
        (void)popup;
        (void)initial;
        (void)prompt;
        (void)owner;
        (void)done;
    }
    // Back to the page shown before the last flip.
    virtual void flipBack() { }
    // Opens a keyboard or keypad popup for an entry: done gets the text,
    // abort the reason; each with owner.
    using EntryCallback = void (*)(void* owner, const char* text);
    virtual void showKeyboard(const GfString& popup, const char* initial, const char* prompt, void* owner,
        EntryCallback done, EntryCallback abort)
    {
        (void)popup;
        (void)initial;
        (void)prompt;
        (void)owner;
        (void)done;
        (void)abort;
    }
    // A level value of port 0 stored locally (the level's own buttons are
    // told), and read back; false when port 0 has no such level.
    virtual void setLevelValue(uint16_t level, uint8_t value)
    {
        (void)level;
        (void)value;
    }
    virtual bool getLevelValue(uint16_t level, uint8_t& value)
    {
        (void)level;
        (void)value;
        return false;
    }
    // Wakes the display as a touch does.
    virtual void noteUserActivity() { }
};
