// One web-control client: its socket and receive thread, its protocol and
// its screen copier, with the countdowns the server's timer runs.
#pragma once

#include "rfbserver/SrfbProtoHost.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class SrfbGraphic;
class SrfbProto;
class SrfbServer;
class SrfbTcp;

class SrfbEntry : public SrfbProtoHost {
public:
    enum : uint32_t { c_ConnectTicks = 12 };

    SrfbEntry(int slot, int socket, uint16_t port, uint32_t address, SrfbServer* server);
    ~SrfbEntry() override;
    SrfbEntry(const SrfbEntry&) = delete;
    SrfbEntry& operator=(const SrfbEntry&) = delete;

    void start();
    // The client's address as dotted text.
    std::string addressText() const;

    GfString password() const override;
    GfString desktopName() const override;
    void screenSize(int& width, int& height) const override;
    void randomBytes(uint8_t* out, int n) override;
    void copierSetColorMode(const rfbColorMode& mode) override;
    void copierRequest(const GfRect& region, bool incremental) override;
    void copierWake() override;
    void copierStart() override;
    void pointerEvent(int type, int x, int y, int buttons) override;
    void postKeyEvent(KeyboardEvent* event) override;
    void activity() override;

    SrfbGraphic* graphic() const { return m_graphic.get(); }

    const int slot;
    const uint16_t clientPort;
    const uint32_t clientAddress;
    // Ticks of the server's timer; the activity countdown 0 means no limit.
    std::atomic<uint32_t> activityCountdown { 0 };
    uint32_t connectCountdown = c_ConnectTicks;
    std::atomic<bool> connected { false };
    std::atomic<bool> removeRequested { false };

private:
    SrfbServer* m_server;
    std::unique_ptr<SrfbGraphic> m_graphic;
    std::unique_ptr<SrfbProto> m_proto;
    std::unique_ptr<SrfbTcp> m_tcp;
};
