// The view of a virtual-PC button. It logs on and off through the connection
// manager as it comes on screen and leaves it (or as its host, port or
// password change), shows a status text while the desktop is not connected,
// and draws the remote picture, shrunk to fit the button or panned, while it
// is. The frame buffer tells it of state changes and changed areas on the
// connection's threads; those only invalidate.
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"
#include "graphics/GfFixed.h"
#include "graphics/GfPoint.h"
#include "graphics/GfRect.h"
#include "rfbclient/RfbBufferView.h"
#include "ui/views/ButtonView.h"
#include "ui/widgets/AnnotationLayer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class FocusController;
class RfbBuffer;
class TimerManager;
class VirtualPc;
class VirtualPcController;

// With the model's annotation layer, the view is that layer's surface: while
// drawing is on, touches and keys go to the annotation host, not the desktop.
class VirtualPcView : public ButtonView, public RfbBufferView, public TimerInterface, public AnnotationLayer::Surface {
public:
    static constexpr GfFixed c_scaleOne = 256;
    static constexpr int c_panTimerId = 11;
    static constexpr uint32_t c_panFirstMs = 750;
    static constexpr uint32_t c_panRepeatMs = 250;
    // The remote-desktop control channels of port 0.
    static constexpr int c_firstControlChannel = 311;
    static constexpr int c_lastControlChannel = 329;

    // The pan timer goes to the given manager (tests), else the program's.
    VirtualPcView(VirtualPc* model, View* parent, TimerManager& timers = programTimers());
    ~VirtualPcView() override;

    using View::draw;
    void draw(GfPainter& painter) override;
    bool setOnScreenWithMedia(bool on, bool mediaAllowed) override;

    void logon();
    void logoff();
    void setHost(const GfString& host);
    void setPassword(const GfString& password);
    void setPort(uint16_t port);

    // Input: keys of a USB keyboard, channels of the on-screen keyboard and
    // the control channels, touches through the pointer controller.
    void createControllers() override;
    void updateGeometry() override;
    void dispatchToControllers(MouseEvent* event) override;
    bool canTakeFocus() const override;
    // Gaining the focus takes the frame buffer back from another view of the
    // same desktop and starts the on-screen keyboard unshifted.
    void setFocus(bool gained) override;
    void syncControllers();
    void userInput(int channel, int state, const GfString& text) override;
    void userInputKey(KeyboardEvent& key, int state) override;
    void colorInput(int code, uint32_t colour) override;
    void levelInput(int code, int value) override;
    void keyInput(int keyCode, int character, bool down);
    void textInput(int code, bool down, const GfString& text);
    void controlInput(int channel, bool pushed);
    void timerDone(int id) override;
    void sendPointer(uint8_t mask, const GfPoint& remote);
    void sendKey(bool down, uint32_t symbol);
    // The view's desktop is connected (state 11).
    bool connected();
    // The system keyboards for the password, the host and the port; each
    // entry ends in the setter of the same name. While one is open its keys
    // do not reach the remote desktop.
    void showPasswordKeyboard();
    void showHostKeyboard();
    void showPortKeypad();
    bool entryOpen() const;
    // One step of the running pan; false when the offset did not change.
    bool panStep();
    int getPanX() const { return m_panX.load(); }
    int getPanY() const { return m_panY.load(); }
    VirtualPcController* getController() const { return m_controller.get(); }
    // The layer while drawing is on, else null.
    AnnotationLayer* annotating() const;
    // The model lets its layer go before the view.
    void detachAnnotation();

    // AnnotationLayer::Surface.
    bool surfaceUsable() const override { return isVisible() && isEnabled(); }
    bool surfaceShown() const override { return isVisible() && isEnabled() && isOnScreen(); }
    void takeSurfaceFocus() override;
    void annotationModeChanged() override { syncControllers(); }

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
    GfString getHost() const;
    uint16_t getPort() const { return m_vpcPort.load(); }

private:
    void drawStatus(GfPainter& painter, int state, uint8_t alpha);
    void feedback(int channel, bool on);
    void startPan(int stepX, int stepY, bool repeat);
    GfRect scaledFrame() const;
    void openEntry(const GfString& popup, const GfString& initial, const char* prompt,
        void (*done)(void* owner, const char* text));

    VirtualPc* m_model;
    GfString m_vpcHost;
    GfString m_vpcPassword;
    std::atomic<uint16_t> m_vpcPort;
    GfString m_statusText;
    std::atomic<int> m_shownState { 1 };
    std::atomic<int> m_panX { 0 };
    std::atomic<int> m_panY { 0 };
    std::atomic<GfFixed> m_scale { c_scaleOne };
    std::atomic<int> m_panStepX { 0 };
    std::atomic<int> m_panStepY { 0 };
    // The scaled frame has a lock of its own: the receive thread rescales
    // with each update, and it may not take the model mutex (Lock order).
    mutable std::mutex m_frameLock;
    GfRect m_scaledFrame { 0, 0, -1, -1 };
    std::shared_ptr<VirtualPcController> m_controller;
    // Only with an annotation layer: a press gives the button the focus,
    // which opens the annotation link.
    std::shared_ptr<FocusController> m_focusController;
    std::atomic<AnnotationLayer*> m_annotation;
    std::atomic<bool> m_entryOpen { false };
};
