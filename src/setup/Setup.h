// The setup pages: the panel's own configuration screens ("__setup" and its
// pages and popups of the system project), whose buttons live on port 0 of the
// panel's own device.
//
// Setup is the base of the one setup-pages manager of the program (the
// platform's subclass, IMXSetup). It meets the rest of the system three ways:
// - as the Router of port 0 it sees every channel and level of a setup
//   button; the subclass offers each to its page managers in a fixed order;
// - as the SetupInterface handed to App the other subsystems reach it
//   (refresh, warning popup, call state, popup names ...);
// - as a TimerInterface it runs the setup timers: the 2-second periodic tick,
//   the accelerating +/- key repeat, the confirmation countdown, the counter
//   on a level, the warning popup's time-out.
// It answers by panel commands (the builders of SetupCommands.h), feedback
// channels and level values on port 0, all through its SetupHost.
//
// The page managers belong to the subclass and are reached through
// getSetupPage; every forwarder here tolerates a missing page. The slow
// checks run on the thread "PeriodicSystemCheck", fed by messages that the
// subclass's 2-second timer posts (PeriodicSystemCheck.h).
//
// Threads: port-0 input arrives on the event loop or a control-link thread,
// timers on the timer threads, SetupInterface calls on their callers'. The
// words shared between them (the held key, its repeat count, the counter, the
// call state) are atomics; commands are queued for the parser's thread, so
// none has taken effect when a call returns.
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"
#include "core/ServiceRef.h"
#include "core/SetupInterface.h"
#include "event/Router.h"
#include "setup/SetupPageId.h"

#include <atomic>
#include <cstdint>
#include <memory>

class App;
class LocalInfo;
struct LocalRecord;
class MatrixInterface;
class PHAL;
class PeriodicSystemCheck;
class SetupHost;
class SetupInfo;
class SetupNetwork;
class SetupPageManager;
class SoundManagerInterface;
class TelnetInterface;
class TimerManager;
class ZeroConfInterface;
class periodicCheckMsg;

// The application's services the setup object and its pages use, handed by
// their maker (of: the application's slots).
struct SetupServices {
    ServiceRef<SoundManagerInterface> sound;
    ServiceRef<MatrixInterface> matrix;
    ServiceRef<TelnetInterface> telnet;
    ServiceRef<ZeroConfInterface> zeroConf;
    // The setup interface registered, which may be another object than the
    // setup object.
    ServiceRef<SetupInterface> setup;

    static SetupServices of(const App& app);
};

class Setup : public TimerInterface, public Router, public SetupInterface {
public:
    // Timer ids of the setup pages.
    static constexpr int c_periodicTimerId = 1;
    static constexpr int c_repeatTimerId = 2;
    static constexpr int c_confirmTimerId = 5;
    static constexpr int c_connectionTimerId = 7;
    static constexpr int c_warningTimerId = 8;
    static constexpr int c_longPressTimerId = 14;
    static constexpr int c_counterTimerId = 30;

    static constexpr int c_touchTestTimerId = 6;

    static constexpr uint32_t c_periodicMs = 2000;
    static constexpr uint32_t c_holdStepMs = 500;
    // Timer 2 expiries of a held channel 80 that open the touch test, of a
    // held channel 90 that open the touch adjustment.
    static constexpr uint32_t c_longPress80Steps = 4;
    static constexpr uint32_t c_longPress90Steps = 10;
    static constexpr uint32_t c_touchTestMs = 30000;
    static constexpr uint32_t c_confirmPeriodMs = 1000;
    static constexpr uint32_t c_connectionPeriodMs = 5000;
    static constexpr uint16_t c_confirmKindLevel = 110;
    static constexpr uint32_t c_firstRepeatMs = 750;
    static constexpr uint32_t c_longPressMs = 2000;

    static constexpr const char* c_setupPage = "__setup";
    static constexpr const char* c_warningPopup = "__warningMessage";
    static constexpr const char* c_connectionPopup = "__connectionStatus";
    static constexpr int c_setupEnteredMessage = 6;

    // The settings record the pages show and change, the timers of the
    // setup's own ticks and the application's services.
    Setup(SetupHost& host, LocalInfo& settings, TimerManager& timers, const SetupServices& services);
    ~Setup() override;

    // Once the page managers exist and the pages are loaded: the notify page
    // and event handler, the periodic thread and its timer, the buttons that
    // this platform and model lack hidden. A second call starts nothing twice.
    virtual void realize();

    // TimerInterface: timers 7, 8, 14 and 30.
    void timerDone(int id) override;

    // Router: the subclass routes port 0 (the base logs that it is missing).
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification* source) override;

    // The base channel handler: the +/- repeat keys (whose feedback follows
    // the state), the toggles of settings, the popups, the holds, the
    // confirmations, the security profiles and the audio device.
    virtual void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source);
    // Leaves the setup pages for the previous page, or enters them; on the
    // calibration and resolution pages it cancels those instead.
    void toggleSetupPage() override;
    // "__connectionStatus" until the master is connected, unless a warning
    // is up.
    void showConnectionStatus();
    // The setup bargraphs, levels 3 to 10.
    void checkLevelInput(uint16_t port, uint16_t level, uint8_t value);
    // The refresh of one setup address (0: all) from the settings: its texts
    // and levels (sendLevels gates the 8-bit levels 3-6, 9 and 10), and the
    // setting applied where it is used.
    virtual void updateButton(uint16_t channel, bool sendLevels);
    // "Off", "<n> m" or "<n> h" (whole hours); "<n> s" too for seconds. The
    // text lives in the setup object until the next call.
    const GfString& formatMinutes(uint32_t minutes);
    const GfString& formatSeconds(uint32_t seconds);
    // The feedback of the setup buttons from the settings.
    virtual void updateScreen();
    virtual void saveSettings();
    // One step of a held repeat key; the subclass steps its own keys.
    virtual void checkRepeatKey(uint16_t channel);
    void stepRepeatKey(uint16_t channel);
    void startRepeat(uint16_t channel);
    void stopRepeat();
    // A held +/- key of a page: the press starts the repeat, the release
    // stops it, and the feedback follows the state.
    void repeatKeyInput(uint16_t channel, int state);
    // Counts on a level from startVal to endVal, a step per period; -1 when
    // the two are equal (no timer runs then).
    int startCounter(int level, int startVal, int endVal, int periodMs);
    void stopCounter();
    void setButtonText(uint32_t address, const GfString& text);
    void hideConnectionStatus();
    void updateConfirmCountdown();
    // "_name" for "__name" when the project has that popup.
    void resolvePopupName(GfString& name);

    // The page manager of that id, null when the platform has none.
    virtual SetupPageManager* getSetupPage(SetupPageId id);
    SetupNetwork* getSetupNetwork();

    // SetupInterface.
    void showSetupPage() override;
    void setupApiRefresh() override;
    void setupApiUpdateScreen() override;
    void updateVolumeTexts() override;
    void voipStart() override;
    void voipEnd() override;
    bool isVoipActive() override { return m_voipActive.load(); }
    void showWarningMessage(int message, int timeoutMs, bool closeHides, const GfString& page) override;
    void setSetupButtonHidden(bool hidden) override;
    // The touch sensitivity's non-volatile copy ("0 0 0" clears it: a
    // calibration with a zero is never restored).
    void setupApiSetTouchCalibration(int pressure, int resistance, int tolerance) override;
    // The information page's groups, refreshed for the console, the panel
    // commands and the control link; the serial number for the platform.
    void updateFileRam() override;
    void setupApiUpdatePanelInfo() override;
    void setupApiUpdateProjectInfo() override;
    void updateSerialNumber();

    // What the page managers of the passwords, the user list, the SIP and
    // the web-control pages give the rest of the panel (each does nothing, or
    // answers null, without its page).
    const PasswordRuleSet* getPasswordRules() override;
    void showPasswordRuleWarning() override;
    void setupApiClearUserList() override;
    void setupApiReloadSip() override;
    void setupApiSetWebConnections(int count) override;
    // The sensor page's readings and controls.
    void setupApiSetMotionBeep(bool on) override;
    int setupApiGetMotionLevel() override;
    int setupApiGetMotionThreshold() override;
    int setupApiGetLightLux() override;
    int setupApiGetLightAverage() override;
    int setupApiGetBacklightLevel() override;
    int setupApiGetSensorLevel() override;
    int setupApiGetSensorThreshold() override;
    int setupApiLightCalibration(int value) override;
    void setupApiToggleMotion() override;
    void setupApiStartMotionTest() override;
    void setupApiSetIrFrequency(bool on) override;
    int setupApiGetMotionTestState() override;
    // After the security profile changed: the user list is emptied and the
    // password rules follow the new profile.
    void securityProfileChanged();

    // "Off" for 0, "<n> m" below an hour, whole hours as "<n> h".
    static GfString formatMinutes(int minutes);

    // What the page managers answer through.
    SetupHost& host() { return m_host; }
    // Whether keyboards take input masks from the page managers.
    bool usesInputMasks() const { return false; }
    // To the network page (SetupNetworkForward.cpp).
    void setNetworkConfig(IpConfig* ip, DnsConfig* dns, NetworkInterface* interface) override;
    void updateNetworkPages(int channel) override;
    void setupApiGetMacAddressList(GfString& out) override;
    bool setupApiGetWifiInformation(GfString& out) override;
    int setupApiGetWifiRestartCount() override;

    virtual GfString getSshLabel() { return "SSH"; }
    virtual GfString getTelnetLabel() { return "Telnet"; }
    GfString getConnectionNetworksPageName() { return "__setupConnectionNetworks"; }
    GfString getConfigurationPageName() { return "__setupConfiguration"; }
    GfString getStatusPageName() { return "__setupStatus"; }

    // The periodic check thread's handler of one message.
    virtual void runPeriodicCheck(periodicCheckMsg& msg);
    // Posts to the periodic check thread; false when there is no thread or
    // the message waits already.
    bool postPeriodicCheck(periodicCheckMsg* msg);
    bool hasPeriodicQueue() const { return m_periodic != nullptr; }
    // What the page managers speak through (commands, feedback, levels,
    // pages and popups of port 0).

    LocalInfo& localInfo() { return *m_localInfo; }
    // What the page managers speak through.
    SetupHost& getHost() { return m_host; }
    LocalInfo* getLocalInfo() const { return m_localInfo; }
    const SetupServices& services() const { return m_services; }

    uint32_t keyCode() const { return m_KeyCode.load(); }
    uint32_t repeatCount() const { return m_repeatCount.load(); }

protected:
    // The log of a page operation that only the subclass provides.
    static void logNotImplemented(const char* name);
    PHAL* platform() const;
    void command(const GfString& text);
    // The audio device in use (the sound manager's when the chosen one is
    // absent).
    int currentAudioDevice() const;
    // The backlight of a model that dims it for a call (128 call, 129 after).
    void setCallBacklight(int value);
    // Ends the periodic check thread; the subclass calls it before its page
    // managers go.
    void stopPeriodicSystemCheck();
    // A 16-bit switch of the settings: 0 becomes 1, anything else 0.
    void toggleSetting(uint16_t LocalRecord::*field, void (LocalInfo::*setter)(uint16_t));
    // The confirmation popup for channel (its kind on level 110), locked for
    // five seconds; another confirmation replaces a pending one.
    void openConfirmation(uint32_t channel, uint8_t kind, const GfString& question);
    void confirmPending();
    void cancelPending();
    void runFirmwareAction(uint32_t channel);
    void applySecurityProfile();
    void selectAudioDevice(uint16_t channel);
    SetupInfo* infoPage();
    // The display, standby, hibernate and shutdown timeouts of address 0 or
    // 1117-1126.
    void updateTimeouts(uint16_t address);

    SetupHost& m_host;
    LocalInfo* m_localInfo;
    SetupServices m_services;
    std::atomic<uint32_t> m_KeyCode { 0 };
    std::atomic<uint32_t> m_repeatCount { 0 };
    std::atomic<uint32_t> m_holdCount80 { 0 };
    std::atomic<uint32_t> m_holdCount90 { 0 };
    std::atomic<uint32_t> m_confirmCountdown { 0 };
    std::atomic<uint32_t> m_pendingConfirm { 0 };
    std::atomic<bool> m_voipActive { false };
    std::atomic<uint32_t> m_timeoutPage { 0 };
    std::atomic<uint32_t> m_securityChoice { 0 };
    std::atomic<int> m_counterValue { 0 };
    std::atomic<int> m_counterEnd { 0 };
    std::atomic<uint16_t> m_counterLevel { 111 };
    std::atomic<bool> m_counterDescending { true };
    std::atomic<bool> m_longPress1213 { false };
    GfString m_text;

private:
    // The handlers of the channel table (SetupChannels.cpp).
    struct ChannelHandlers;

    std::unique_ptr<PeriodicSystemCheck> m_periodic;
};
