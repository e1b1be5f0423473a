// The port router: the one bridge between the panel's event dispatch and
// its protocol device. Towards the master it is the Router of every project
// port (channel pushes, levels, strings, commands, custom events and the
// link requests of the communication dispatcher become the device's
// messages); from the master it is the device's VorpListener (channels,
// levels, strings and commands go to the dispatchers; the router sets the
// clock, stores device and serial numbers, reports the connection status
// and the online and offline edges, and hands the standby exchange to the
// sleep manager). It owns the watchdog client "VORP" that the master's
// blinks and pings feed while the link is up.
//
// Threads: Router calls come on the dispatchers' callers' threads and only
// reach the device, which queues; VorpListener calls come on the receiving
// transport's thread (the connection state also from the stack's). The
// router's own state is atomic; it holds no lock while calling out.
#pragma once

#include "event/Router.h"
#include "vorp/VorpListener.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class VorpDevice;
class VorpPanelServices;
class VorpStack;
class WdMonitorClient;
struct KvLogger;
class nVariant;

class VORPRouter : public VorpListener, public Router {
public:
    static constexpr uint64_t c_clockUpdateMs = 3600000;
    static constexpr double c_clockSkewSeconds = 30.0;
    static constexpr int c_watchdogPeriod = 300;
    static constexpr const char* c_watchdogName = "VORP";
    static constexpr size_t c_webCommandSize = 198;

    // Registers with the four dispatchers for ports 1 to the port count.
    explicit VORPRouter(VorpPanelServices& services);
    ~VORPRouter() override;
    VORPRouter(const VORPRouter&) = delete;
    VORPRouter& operator=(const VORPRouter&) = delete;

    void setDevice(VorpDevice* device) { m_pDevice.store(device); }
    VorpDevice* getDevice() const { return m_pDevice.load(); }
    // Where the web-control announcement finds the link's interface.
    void setStack(VorpStack* stack) { m_stack.store(stack); }
    // One more port served (the dispatchers' add-router operations).
    void registerPort(uint16_t port);

    // From the master.
    void onChannelEvent(uint16_t port, uint16_t channel, bool on) override;
    void onLevelEvent(uint16_t port, uint16_t level, const VorpLevelValue& value) override;
    void onStringEvent(uint16_t port, const VorpString& text) override;
    void onCommandEvent(uint16_t port, const VorpString& text) override;
    void onBlinkEvent(bool ledOn, const std::tm& masterTime) override;
    void onRebootEvent(uint16_t value) override;
    void onOnlineEvent(uint8_t connectionState) override;
    void onDeviceNumber(uint16_t system, uint16_t device) override;
    void onDynamicAddress(uint16_t device) override;
    void onTimeDateEvent(const std::tm& time) override;
    void onIdentifyModeEvent(uint8_t flags, uint16_t wordB, uint16_t wordA, const VorpString& text) override;
    int onSerialNumber(const uint8_t* serial, int length) override;
    void onMasterStatus(uint16_t port, const char* text) override;
    void onStandbyResponse(uint8_t value) override;
    void onGoToStandby(uint8_t value) override;
    void onStandbyPingResponse(
        uint16_t wordA, const std::tm& time, uint16_t wordB, const uint8_t* further, int count) override;
    void onPingRequest() override;
    virtual void onInterfaceSwapResponse(int code);

    // Towards the master.
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void channelOutput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification* source) override;
    int stringInput(uint16_t port, const nStringVariant* text) override;
    int commandInput(uint16_t port, const nStringVariant* text) override;
    int customEvent(uint16_t port, uint16_t address, uint16_t eventId, uint16_t flag, int32_t value1, int32_t value2,
        int32_t value3, const nStringVariant* text) override;
    int miscCommunication(int request, void* data, const char* text) override;

    bool clockUpdatePending() const { return m_clockUpdatePending.load(); }
    bool hasWatchdog() const;

    // The level conversions between dispatch and the link; a type outside
    // the table travels with value 0.
    static VorpLevelValue toLink(const nVariant& value, bool* known = nullptr);
    static nVariant fromLink(const VorpLevelValue& value, bool* known = nullptr);

private:
    // The connection status of a blink: LED and encryption state.
    int blinkStatus(bool ledOn);
    // Whether the master sent a time at all (the wire's fields not all 0).
    static bool timePresent(const std::tm& time);
    void updateClock(const std::tm& masterTime);
    void announceWebControl(uint32_t state);
    void kickWatchdog();

    VorpPanelServices& m_services;
    KvLogger* m_log;
    std::atomic<VorpDevice*> m_pDevice { nullptr };
    std::atomic<VorpStack*> m_stack { nullptr };
    std::atomic<bool> m_clockUpdatePending { false };
    std::atomic<uint64_t> m_nextClockUpdate { 0 };
    std::atomic<bool> m_sleepSuspended { false };
    std::atomic<bool> m_onlineReported { false };
    // Created on the first online edge, on a transport thread; kicked from
    // the transport threads.
    mutable std::mutex m_monitorMutex;
    std::unique_ptr<WdMonitorClient> m_VORPMonitor;
    std::vector<uint16_t> m_ports;
};
