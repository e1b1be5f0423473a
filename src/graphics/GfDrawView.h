// What the drawing thread draws: the root of the view tree of the current
// page. The panel object model implements it (pages, buttons, popups); a pass
// calls draw with the painter whose clip is the rectangle being repainted, and
// the view draws whatever of itself and its children meets that clip, later
// views on top.
#pragma once

class GfPainter;

class GfDrawView {
public:
    virtual ~GfDrawView() = default;
    virtual void draw(GfPainter* painter) = 0;
};
