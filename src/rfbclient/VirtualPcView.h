// The view of a virtual-PC button. It logs on and off through the connection
// manager as it comes on screen and leaves it (or as its host, port or
// password change), shows a status text while the desktop is not connected,
// and draws the remote picture, shrunk to fit the button or panned, while it
// is. The frame buffer tells it of state changes and changed areas on the
// connection's threads; those only invalidate.
#pragma once

#include "base/GfString.h"
#include "graphics/GfFixed.h"
#include "graphics/GfPoint.h"
#include "graphics/GfRect.h"
#include "rfbclient/RfbBufferView.h"
#include "ui/ButtonView.h"

#include <atomic>
#include <cstdint>

class RfbBuffer;
class VirtualPc;

class VirtualPcView : public ButtonView, public RfbBufferView {
public:
    static constexpr GfFixed c_scaleOne = 256;

    VirtualPcView(VirtualPc* model, View* parent);
    ~VirtualPcView() override;

    using View::draw;
    void draw(GfPainter& painter) override;
    bool setOnScreenWithMedia(bool on, bool mediaAllowed) override;

    void logon();
    void logoff();
    void setHost(const GfString& host);
    void setPassword(const GfString& password);
    void setPort(uint16_t port);

    // RfbBufferView.
    void rfbStateChanged(RfbBuffer* buffer, int state) override;
    void rfbAreaChanged(RfbBuffer* buffer, const GfRect& area) override;

    // The scale and scaled frame for the buffer's picture (8.8 fixed point,
    // never above 1).
    void calcScale(RfbBuffer* buffer);
    // A dirty rectangle in remote pixels to screen pixels, clipped to the view.
    GfRect mapToScreen(const GfRect& remote) const;
    // A view-relative point to remote pixels.
    GfPoint mapToRemote(const GfPoint& point) const;

    GfFixed getScale() const { return m_scale.load(); }
    const GfString& getStatusText() const { return m_statusText; }
    GfString getHost() const;
    uint16_t getPort() const { return m_vpcPort.load(); }

private:
    void drawStatus(GfPainter& painter, int state, uint8_t alpha);

    VirtualPc* m_model;
    GfString m_vpcHost;
    GfString m_vpcPassword;
    std::atomic<uint16_t> m_vpcPort;
    GfString m_statusText;
    std::atomic<int> m_shownState { 1 };
    std::atomic<int> m_panX { 0 };
    std::atomic<int> m_panY { 0 };
    std::atomic<GfFixed> m_scale { c_scaleOne };
    GfRect m_scaledFrame { 0, 0, -1, -1 };
};
