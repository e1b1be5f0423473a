// The web-control server's panel: the drawing engine's screen and observer,
// the application's event queue for the clients' input, the master's string
// channel, and the settings store.
#pragma once

#include "core/ServiceRef.h"
#include "rfbserver/SrfbServer.h"
#include "rfbserver/SrfbServerHost.h"

class GfGraphic;
class App;
class LocalInfo;
class SetupInterface;
class StringCommandDispatcher;

class SrfbPanelHost : public SrfbServerHost {
public:
    // setup: the setup pages that show how many viewers are connected.
    SrfbPanelHost(GfGraphic& graphic, App& app, ServiceRef<SetupInterface> setup, StringCommandDispatcher& strings);

    // The web-control settings of the store.
    static SrfbSettings settingsOf(const LocalInfo& info);

    void screenSize(int& width, int& height) const override;
    bool copyScreen(const GfRect& rect, const rfbColorMode& mode, uint8_t* dst, size_t dstStride) override;
    void pointerEvent(int type, int x, int y, int buttons) override;
    void postKeyEvent(KeyboardEvent* event) override;
    void notifyMaster(const std::string& text) override;
    void connectCount(int count) override;
    void setUpdateObserver(GraphicUpdateInterface* observer) override;

private:
    GfGraphic& m_graphic;
    App& m_app;
    ServiceRef<SetupInterface> m_setup;
    StringCommandDispatcher& m_strings;
};
