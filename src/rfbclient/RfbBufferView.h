// What a frame buffer tells the view that shows it: its connection state
// changed, or an area of the remote picture changed (remote coordinates,
// inclusive corners). Called on the transport's threads and the manager's.
#pragma once

#include "graphics/GfRect.h"

class RfbBuffer;

class RfbBufferView {
public:
    virtual ~RfbBufferView() = default;
    virtual void rfbStateChanged(RfbBuffer* buffer, int state) = 0;
    virtual void rfbAreaChanged(RfbBuffer* buffer, const GfRect& area) = 0;
};
