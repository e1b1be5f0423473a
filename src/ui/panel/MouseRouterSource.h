// Where the remote desktops find the panel's mouse router, which chooses the
// mouse button a touch presses: made with the panel's key handlers at its
// start-up, null before. The panel's keyboard keeps it; the program hands
// this view of it to the desktops.
#pragma once

class MouseRouter;

class MouseRouterSource {
public:
    virtual MouseRouter* mouseRouter() const = 0;

protected:
    ~MouseRouterSource() = default;
};
