// The i.MX platform's setup-pages manager: the one Setup of the program.
//
// It owns the page managers (made by the factory it is given, in a fixed
// order; the platform has no video page), is the Router of port 0 and offers
// every setup channel to each page manager in a fixed order before its own
// channels (reboot and shutdown holds, calibration, leaving the setup pages,
// power mode, camera, snapshots), steps the volume keys in quarters, and runs
// the platform's timers: the 2-second periodic tick with its heartbeat file
// "/var/log/IMXSetupTimerTid<tid>.log", the accelerating key repeat and the
// long presses, the confirmation countdown, and the CPU load from
// "/proc/loadavg" every 5 s on address 1053.
//
// The platform's initialisation makes it and hands it to App::setSetup;
// start-up realises it once the control link runs. Threads as in Setup.h; the
// hold flags and the periodic-check switches are atomics.
#pragma once

#include "setup/Setup.h"
#include "setup/SetupPageId.h"
#include "setup/periodicCheckMsg.h"

#include <array>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CardBase;
class SetupPageManager;

class IMXSetup : public Setup {
public:
    static constexpr int c_sensorTimerId = 3;
    static constexpr int c_videoTimerId = 4;
    static constexpr int c_touchTestTimerId = 6;
    static constexpr int c_rebootHoldTimerId = 12;
    static constexpr int c_shutdownHoldTimerId = 13;
    static constexpr int c_cpuLoadTimerId = 31;
    static constexpr uint32_t c_holdMs = 2000;
    static constexpr uint32_t c_cpuLoadMs = 5000;
    static constexpr uint32_t c_holdStepMs = 500;
    static constexpr uint32_t c_repeatMs = 250;
    static constexpr uint32_t c_fastRepeatMs = 125;
    static constexpr const char* c_loadAvgPath = "/proc/loadavg";
    static constexpr const char* c_heartbeatPrefix = "/var/log/IMXSetupTimerTid";

    // Makes the page manager of an id (null: the platform has none yet).
    using PageFactory = std::function<std::unique_ptr<SetupPageManager>(SetupPageId, Setup&)>;

    IMXSetup(
        SetupHost& host, PageFactory factory, LocalInfo& settings, TimerManager& timers, const SetupServices& services);
    ~IMXSetup() override;

    void realize() override;
    void timerDone(int id) override;
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification* source) override;
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void updateButton(uint16_t channel, bool sendLevels) override;
    void updateScreen() override;
    void checkRepeatKey(uint16_t channel) override;
    SetupPageManager* getSetupPage(SetupPageId id) override;

    GfString getSshLabel() override { return "Enable/Disable Remote Access via SSH"; }
    GfString getTelnetLabel() override { return "Enable/Disable Remote Access via Telnet"; }

    // The keyboard and keypad popups chosen for this screen.
    GfString getPrivateKeypadPopupName() override { return m_keypadPrivate; }
    GfString getPrivateKeyboardPopupName() override { return m_keyboardPrivate; }
    GfString getKeyboardPopupName() override { return m_keyboard; }
    GfString getVirtualKeyboardPopupName() override { return m_keyboardVirtual; }
    GfString getKeypadPopupName() override { return m_keypad; }
    GfString getExtendedKeypadPopupName() override { return m_keypadExtend; }
    GfString getTelephoneKeypadPopupName() override { return m_keypadTele; }
    // The variant chosen for a base popup name; empty for other names.
    GfString translateSystemName(const GfString& name) override;

    // Bit typeId of the periodic-check mask (only bit 1, the network check,
    // is consulted); returns the new mask. typeId 32 and above change nothing.
    uint32_t setSelectiveEnable(int typeId, bool enable) override;
    bool isPeriodicCheckEnabled(int typeId) const;
    bool getSelectiveEnable(int typeId) override { return isPeriodicCheckEnabled(typeId); }
    // Screen off (true) and on (false): no network check is posted while set.
    void suspendPeriodicChecks(bool suspend);

    // Picks the size or orientation variant of each keyboard and keypad popup.
    void updatePanelResolution();

    // What the platform's setup does outside the panel: shell lines through
    // the system-call proxy, pauses, the end of the program, the reboot and
    // the removal of the installed user pages. Tests record them.
    struct Actions {
        std::function<int(const std::string& line, bool wait, long timeoutSeconds)> systemCall;
        std::function<void(long ms)> pause;
        std::function<void(const GfString& reason)> exitProgram;
        std::function<void()> reboot;
        std::function<void()> deleteUserPages;
    };
    void setActions(Actions actions);

    // User pages and kits from removable media (IMXSetupUserPages.cpp), on
    // the hot-plug watcher's thread: at most c_maxUserPages ".vw9" packages
    // of "/mnt/user_<media>/<board>" are offered.
    static constexpr size_t c_maxUserPages = 9;
    static constexpr const char* c_extractor = "/bin/extractor";
    static constexpr const char* c_userPageTarget = "/opt/qel/user/QELPanel/";
    static constexpr const char* c_extractLog = "/var/log/rzkextract.log";
    static constexpr const char* c_upgradeErrorFile = "/opt/upgrade/error";
    static constexpr const char* c_previousDir = "/opt/upgrade/.previous.d";
    static constexpr const char* c_upgradeTypeFile = "upgrade_type";
    static constexpr long c_extractSeconds = 60;
    void userKitFileReady(const GfString& path) override;
    // The sensor microcontroller's firmware download, on the progress level
    // of the master's downloads.
    void showDownloadProgress(uint32_t done, uint32_t total) override;
    void userPageDownloadReady(const GfString& media) override;
    void userPageMediaRemoved() override;
    void checkUpgradeError() override { showUpgradeError(); }
    void readUpgradeType();
    void showUpgradeError();
    // Set when a firmware transfer has finished: the next removal of the
    // media reboots the panel.
    void setRebootOnMediaRemoval(bool on) { m_rebootOnMediaRemoval = on; }
    // The firmware kit announced on the medium (its whole path); empty
    // while none is offered.
    GfString userKitPath();
    // The extractor's shell line for a package's system path, the path one
    // quoted word; empty when the line would not fit 255 characters.
    static std::string extractCommand(const std::string& package);
    std::vector<GfString> userPages();

    // The network settings apply and the video expansion box's VLAN link
    // (IMXSetupNetwork.cpp).
    static constexpr const char* c_breakoutBoxInterfaceName = "eth0.269";
    static constexpr long c_networkSettleMs = 5000;
    void setNetworkConfig(IpConfig* ip, DnsConfig* dns, NetworkInterface* interface) override;
    void updateNetworkPages(int reason) override;
    // Channel 1220: the box on or off.
    void switchExpansionBox();
    // The digital video card's status values "version", "serialNo",
    // "macAddress", "inputInfo" and "streamInfo" on addresses 1220 to 1224
    // (IMXSetupCardInfo.cpp); another card, or none, changes nothing.
    static constexpr uint16_t c_cardInfoAddress = 1220;
    void updateCardInfo(int slot, CardBase* card);

    // The cache page's refresh and largest size, the Bluetooth page's PIN.
    void setupApiUpdateCache(int address) override;
    unsigned setupApiGetMaxCacheSize() override;
    void setupApiSetBluetoothPin(const char* pin) override;

private:
    // The handlers of the platform's channel table (IMXSetup.cpp).
    struct ChannelHandlers;

    // The user-page list popup: shown filled, a row chosen, closed, and the
    // chosen package installed.
    void showUserPageList();
    void selectUserPage(uint16_t channel, int state);
    void closeUserPageList();
    void installUserPage();
    void expansionBoxLink(bool up);
    int runSystemCall(const std::string& line, bool wait, long timeoutSeconds);

    void periodicTick();
    void repeatTick();
    void cpuLoadTick();
    void showScreenSize();
    // Channel 76: landscape and portrait swap (another rotation stays), the
    // choice is saved and the program restarts in it.
    void rotateDisplay();
    // 0 or 1 becomes 1 - value, anything else 0.
    static uint16_t toggled(uint16_t value);

    std::array<std::unique_ptr<SetupPageManager>, static_cast<size_t>(SetupPageId::Count)> m_pages;
    GfString m_keypadPrivate { "__keypadPrivate" };
    GfString m_keyboardPrivate { "__keyboardPrivate" };
    GfString m_keyboard { "__keyboard" };
    GfString m_keyboardVirtual { "__keyboardVirtual" };
    GfString m_keypad { "__keypad" };
    GfString m_keypadExtend { "__keypadExtend" };
    GfString m_keypadTele { "__keypadTele" };
    std::map<GfString, GfString*> m_popupNames;
    int m_rotation = 0;
    Actions m_actions;
    // The media state: set on the hot-plug thread, read on the input thread.
    std::mutex m_userPageMutex;
    std::vector<GfString> m_userPages;
    std::string m_userPageDir;
    uint16_t m_selectedUserPage = 0;
    bool m_userPagesPresent = false;
    bool m_userKitPresent = false;
    GfString m_userKitPath;
    std::atomic<bool> m_rebootOnMediaRemoval { false };
    GfString m_userKitFileName;
    GfString m_previousFirmwareVersion;
    std::atomic<bool> m_periodicChecksSuspended { false };
    std::atomic<uint32_t> m_selectiveEnablePeriodicChecks { 0xFFFF };
    std::atomic<bool> m_rebootHeld { false };
    std::atomic<bool> m_shutdownHeld { false };
    std::ifstream m_loadAvgStream;
    uint32_t m_cpuLoadUpdates = 0;
    // Posted again on every tick, never while still queued.
    periodicCheckMsg m_sensorCheck { periodicCheckMsg::SensorCheck, false };
    periodicCheckMsg m_networkCheck { periodicCheckMsg::NetworkCheck, false };
};
