// The web-control server's view of the drawing thread: told each rectangle a
// pass painted and the end of every pass, on the painting thread.
#pragma once

struct GfRect;

class GraphicUpdateInterface {
public:
    virtual ~GraphicUpdateInterface() = default;
    virtual void addInvalid(const GfRect& rect) = 0;
    virtual void updateDone() = 0;
};
