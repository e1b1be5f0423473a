// The hot-plug watcher: one more device of the wrangler's poll loop, whose
// descriptor is an inotify instance watching the system root's "/var/run"
// (the hot-plug scripts' files: names with "sd" are USB drives, "card%d"
// sound cards) and "/opt/upgrade/" (a delivered "userkitfile.bin", in any
// letter case). It tells the setup pages about media and user kits, restarts
// the picture viewer when a drive arrives, and adds or removes the USB
// headset (card 1) as the sound manager's second device.
#pragma once

#include "input/InputDevice.h"

#include <array>

class HotPlugActions;

class IMXINotifyInputDevice : public InputDevice {
public:
    static constexpr const char* c_runFolder = "/var/run";
    static constexpr const char* c_upgradeFolder = "/opt/upgrade/";
    static constexpr const char* c_userKitFile = "/opt/upgrade/userkitfile.bin";
    static constexpr size_t c_readBytes = 32768;

    explicit IMXINotifyInputDevice(HotPlugActions* actions);
    ~IMXINotifyInputDevice() override;

    // True when inotify and both watches are set up.
    bool openDev() override;
    // Every pending record; true also when nothing could be read.
    bool readInput() override;

    int addSoundDevice(const std::string& name);
    int removeSoundDevice(const std::string& name);

private:
    void handleRun(uint32_t mask, const std::string& name);
    void handleUpgrade(const std::string& name);
    static int cardNumber(const std::string& name);

    HotPlugActions* m_actions;
    int m_runWatch = -1;
    int m_upgradeWatch = -1;
    bool m_usbHeadset = false;
    std::array<uint8_t, c_readBytes> m_records {};
};
