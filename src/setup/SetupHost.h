// What the setup pages do to the rest of the panel, all on port 0: panel
// commands for the command parser, channel feedback and level values for the
// dispatchers, page flips and popups on the panel, and the router
// registration of port 0. The program's host is SetupPanelHost; tests record
// the calls instead, in the order they are made.
#pragma once

#include "base/GfString.h"

#include <cstdint>

class Router;

class SetupHost {
public:
    virtual ~SetupHost() = default;

    // Queued for the command parser's thread (port 0).
    virtual void command(const GfString& text) = 0;
    virtual void setChannel(uint16_t channel, int state) = 0;
    // An unsigned-byte value.
    virtual void sendLevel(uint16_t level, uint8_t value) = 0;

    // The four dispatchers of port 0 (channel, level, address, string and
    // command), in that order.
    virtual void registerRouter(Router* router) = 0;
    virtual void unregisterRouter(Router* router) = 0;

    virtual void flipToPage(const GfString& name) = 0;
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
    // (App::rebootSystem) or sends its shutdown string and sleeps.
    virtual void reboot() = 0;
    virtual void shutdown() = 0;
    // The screen of the project (width, height) as the panel shows it.
    virtual int screenWidth() = 0;
    virtual int screenHeight() = 0;

    // Back to the page shown before the last flip.
    virtual void flipBack() { }
    virtual void invalidateScreen() { }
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
};
