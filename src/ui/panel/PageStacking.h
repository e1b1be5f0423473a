// The stacking of one screen, bottom to top: the page's own state, its
// buttons, its ordinary popups (lowest first), its "vp" buttons, then the
// popups of the top layer (modal ones and the panel's own "_" popups). A
// touch is matched in the reverse order, and a shown modal popup takes every
// touch outside the top-layer popups above it. The page view draws and hit
// tests through these walks; the hit test itself (a view's rectangle, its
// hit mode, whether it is on screen) is the caller's, and an element without
// a view is never hit.
//
// The lists of shown popups are read under their page mutex (copies).
#pragma once

#include "event/EventPoint.h"

#include <functional>
#include <vector>

class Model;
class Page;
class Popup;

class PageStacking {
public:
    // Whether the element's view is hit by the point.
    using HitTest = std::function<bool(Model& element, const EventPoint& point)>;

    struct Target {
        // The element touched, the page or popup itself when no child is;
        // null when a modal popup swallowed the touch.
        Model* element = nullptr;
        // The popup whose view handles the touch (its timeout), or null.
        Popup* popup = nullptr;
    };

    // Everything drawn, bottom first.
    static std::vector<Model*> drawOrder(const Page& page);
    static Target findTarget(Page& page, const EventPoint& point, const HitTest& hit);
    // The children of one popup, the last drawn first.
    static Target findInPopup(Popup& popup, const EventPoint& point, const HitTest& hit);
    static bool hasModalPopup(const Page& page);
};
