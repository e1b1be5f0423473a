// What the picture viewer reaches of the panel: its display page entered
// into the panel, page flips and popups, user activity, the button texts and
// channel feedback of port 0, and its router on port 0. The program installs
// one over the panel; tests record the calls.
#pragma once

#include "base/GfString.h"

#include <cstdint>
#include <memory>
#include <vector>

class Button;
class Page;
class Router;

class PictureViewHost {
public:
    virtual ~PictureViewHost() = default;
    // The page does not own its extra buttons: the host keeps them, and
    // lets them go only after the page.
    virtual void addPage(std::unique_ptr<Page> page, std::vector<std::unique_ptr<Button>> buttons) = 0;
    // Moves the popup so that it is centred horizontally with its bottom
    // edge on the screen's last row; nothing when the panel has none.
    virtual void placePopupAtBottom(const GfString& popup, int width, int height) = 0;
    // No transition effect; an empty name goes back to the previous page.
    virtual void flipToPage(const GfString& name) = 0;
    virtual void clearAllPopups(const GfString& page) = 0;
    virtual void attachPopup(const GfString& popup, const GfString& page) = 0;
    virtual void detachPopup(const GfString& popup, const GfString& page) = 0;
    virtual void noteUserActivity() = 0;
    // A panel command on port 0, run on the command parser's thread.
    virtual void command(const GfString& text) = 0;
    virtual void setChannel(uint16_t channel, bool on) = 0;
    virtual void registerRouter(Router* router) = 0;
    virtual void unregisterRouter(Router* router) = 0;
};
