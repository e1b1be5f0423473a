// One page manager of the setup pages (information, power, network, sound,
// cache, ...): it reacts to the port-0 channels and levels of its own buttons,
// steps its own repeat keys, and refreshes its fields by panel commands and
// feedback through the setup object that owns it; it never draws. The setup
// object offers every port-0 input to each of its managers in a fixed order,
// and each ignores what is not its own. The periodic hooks are called only on
// the managers whose pages have such a check; each does nothing by default.
#pragma once

#include <cstdint>

class VORPNotification;

class SetupPageManager {
public:
    virtual ~SetupPageManager() = default;

    virtual void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source)
    {
        (void)port;
        (void)channel;
        (void)state;
        (void)source;
    }
    virtual void checkLevelInput(uint16_t port, uint16_t level, uint8_t value, VORPNotification* source)
    {
        (void)port;
        (void)level;
        (void)value;
        (void)source;
    }
    virtual void checkRepeatKey(uint16_t channel) { (void)channel; }
    virtual void realize() { }
    // The refresh of the page's buttons from the settings.
    virtual void updateButtons() { }

    // The 2-second refresh of the time, power and passcode pages (on the
    // setup timer's thread).
    virtual void periodicCheck() { }
    // The slow checks of the sensor and network pages, on the
    // "PeriodicSystemCheck" thread.
    virtual void periodicCheckSensor() { }
    virtual void periodicCheckNetwork() { }
    virtual void updateWiFiLinkStatus() { }
    virtual void restartWiFi() { }
    // The network page applies its pending settings (before a reboot or a
    // shutdown).
    virtual void loadNetworkSettings() { }
    // The power page's shutdown countdown: every step of the counter and a
    // final call with value equal to end.
    virtual void handleCountdownTick(int value, int end)
    {
        (void)value;
        (void)end;
    }
    // The notification page: whether the master is connected.
    virtual bool isMasterConnected() { return false; }
    // The network page takes the default device name and refreshes its
    // connection pages (0: all).
    virtual void applyDefaultDeviceName() { }
    virtual void updateConnections(int reason) { (void)reason; }
    // The diagnostics page's confirmed actions.
    virtual void clearConnectionLogs() { }
    virtual void resetStatistics() { }
    // The passcode page empties its user code store.
    virtual void clearUserCodes() { }
    // The password page adopts the rules of the current security profile.
    virtual void applySecurityProfile() { }
};
