// What the drawing thread asks of the panel when a pass that was asked for a
// media refresh ends: re-place the hardware video windows and start or stop
// the streamed media fills of the current page. The panel object model
// registers itself (GfGraphic::setPanel); graphics cannot name it.
// Called on the painting thread, with no lock of the drawing engine held.
#pragma once

class GraphicPanelInterface {
public:
    virtual ~GraphicPanelInterface() = default;
    virtual void updateVideoWindows(bool force) = 0;
    virtual void updateMediaFills(bool force) = 0;
};
