// One page manager of the setup pages (information, power, network, sound,
// cache, ...): it reacts to the port-0 channels and levels of its own buttons,
// steps its own repeat keys, and refreshes its fields by panel commands and
// feedback through the setup object that owns it; it never draws. The setup
// object offers every port-0 input to each of its managers in a fixed order,
// and each ignores what is not its own. The periodic hooks are called only on
// the managers whose pages have such a check; each does nothing by default.
#pragma once

#include <cstdint>

class NetworkInterface;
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
    // The notification page: a download's progress as a percentage.
    virtual void updateFileProgress(uint32_t done, uint32_t total)
    {
        (void)done;
        (void)total;
    }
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
    // The network page's setters of the wired settings (each stores the
    // value and marks its settings dirty), and what follows an apply: the
    // control link's transports re-applied, the new addresses announced, the
    // interface information of every interface read again.
    virtual void setDeviceHostName(const char* name) { (void)name; }
    virtual void setDeviceDhcp(NetworkInterface* interface, bool dhcp)
    {
        (void)interface;
        (void)dhcp;
    }
    virtual void setDeviceIp(const char* address, const char* interfaceName, bool apply)
    {
        (void)address;
        (void)interfaceName;
        (void)apply;
    }
    virtual void setDeviceSubnet(const char* mask, const char* interfaceName)
    {
        (void)mask;
        (void)interfaceName;
    }
    virtual void setDeviceGateway(const char* gateway, const char* interfaceName)
    {
        (void)gateway;
        (void)interfaceName;
    }
    virtual void setDeviceDomain(const char* domain) { (void)domain; }
    virtual void setDeviceDns1(const char* server) { (void)server; }
    virtual void setDeviceDns2(const char* server) { (void)server; }
    virtual void refreshMasterTransports() { }
    virtual void notifyAddressChange() { }
    virtual void updateNetworkInfo(int reason) { (void)reason; }

    // What the setup event handler hands on (on the event loop's thread).
    // The sensor page: user activity, the light, motion and setup-button
    // sensors, the panel's position.
    virtual void userActivity() { }
    virtual void setLightValue(uint16_t value, uint16_t second)
    {
        (void)value;
        (void)second;
    }
    virtual void setMotionValue(uint16_t value) { (void)value; }
    virtual void motionDetected() { }
    virtual void setButtonStatus(uint16_t value) { (void)value; }
    virtual void setPositionFlippedUp(bool flippedUp) { (void)flippedUp; }
    // The NFC page shows a tag's text.
    virtual void showNfcTag(const char* text) { (void)text; }
    // The smart-card page: a reader (name or null) and a card (text or null).
    virtual void setReaderStatus(bool present, const char* name)
    {
        (void)present;
        (void)name;
    }
    virtual void setCardStatus(bool present, const char* text)
    {
        (void)present;
        (void)text;
    }
    // The Bluetooth page: the call state of its headset (0 idle, 1 ringing,
    // 2 disconnected, 3 connected) for the audio gateway.
    virtual void setHeadsetCallState(int state) { (void)state; }
};
