// The i.MX platform: the concrete PHAL of the panel.
//
// Its constructor builds the platform's own objects (blitter back end, board
// information, sleep manager, non-volatile storage and block, resolution and
// power objects) and the watchdog client "IMXPhalMonitor"; init builds the
// hardware-facing services of the subsystems above (sound, input, video and
// media, setup pages, SIP, telnet, picture viewer, video card, sensor link)
// through IMXPHALServices, which hands them on to the application, and ends
// by starting the monitor thread "PHAL". The control link comes later, from
// startVorpManager.
//
// The operations are split by subject: construction, init and destruction
// here (IMXPHAL.cpp); the monitor loop, screen, LEDs, sensor commands,
// rotation and resolution (IMXPHALRuntime.cpp); firmware staging, factory
// restore, reboot and shutdown (IMXPHALFirmware.cpp); the control link,
// master connection and setup screen (IMXPHALMaster.cpp).
//
// Host safety: every file named here is a system path (kvSysPath); mount,
// udevadm and "init 0" go through the system-call proxy, which under a system
// root records them instead of running them; sync only runs on a real root.
//
// Threads: construction, init and destruction run on the main thread while no
// other platform thread exists. run() is the only code on "PHAL". The other
// operations run on their callers' threads without a platform lock; the
// members they share are atomics.
#pragma once

#include "phal/PHAL.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class C2dImageFactory;
class IMXC2dFrameBuffer;
class IMXControlLink;
class IMXCursor;
class IMXInfo;
class IMXNvInterface;
class IMXPHALServices;
class IMXResolution;
class IMXSensorLink;
class IMXSleepManager;
class WdMonitorClient;

class IMXPHAL : public PHAL {
public:
    static constexpr const char* c_backlightPath = "/sys/class/backlight/pwm-backlight.0/brightness";
    static constexpr const char* c_secondBacklightPath = "/sys/class/backlight/pwm-backlight.1/brightness";
    static constexpr const char* c_displayGpioPath = "/sys/class/gpio/gpio42/value";
    static constexpr const char* c_led0GpioPath = "/sys/class/gpio/gpio91/value";
    static constexpr const char* c_led2GpioPath = "/sys/class/gpio/gpio43/value";
    static constexpr const char* c_touchDisablePath = "/sys/bus/spi/devices/spi1.1/disable";
    static constexpr const char* c_touchTuningPath = "/sys/devices/platform/mxc_spi.0/spi1.1/tuning";
    static constexpr const char* c_progressPath = "/proc/progress";
    static constexpr const char* c_bootProgressPath = "/proc/boot_progress";
    static constexpr const char* c_motdPath = "/opt/etc/motd";
    static constexpr const char* c_userPath = "/opt/qel/user";
    static constexpr const char* c_sensorDevice = "/dev/ttymxc1";
    static constexpr const char* c_monitorClientName = "IMXPhalMonitor";
    static constexpr int c_monitorPeriodSeconds = 600;
    static constexpr long c_monitorStepMs = 5000;
    static constexpr int c_drawEvery = 10;
    static constexpr long c_systemCallSeconds = 30;

    // The services of the subsystems above, not owned: the program's, or a
    // test's.
    explicit IMXPHAL(IMXPHALServices& services);
    ~IMXPHAL() override;

    void init() override;
    void registerThreadConfig() override;
    // The wired link, and the mesh where a radio module is reported.
    int getStartupInterface() { return supportsZigbee() ? 2 | 8 : 2; }

    // Services.
    PHALInfo* getPhalInfo() override;
    InputManagerHandle* getInputManager() override;
    PHALVideoRGB* getPhalVideo() override { return m_pVideo.get(); }
    NvData* getNvData() override { return m_pNvData.get(); }
    PowerManager* getPowerManager() override { return m_pPowerManager.get(); }
    VorpManagerHandle* getVorpManager() override;
    Resolution* getResolution() override;
    SleepManager* getSleepManager() override;
    IMXControlLink* getControlLink() const { return m_pVorpManager.load(); }
    int getBoardType();

    // Capabilities.
    bool supportsSound() override { return true; }
    bool supportsSip() override { return true; }
    bool supportsIntercom() override { return supportsSip(); }
    bool supportsVideoCom() override { return hasCamera(); }
    bool canAccelerateMotionJpeg() override { return true; }
    bool audioGainCapability() override { return false; }
    bool hasLightSensor() override;
    bool hasMotionSensor() override;
    bool hasSerialSensorBoard() override;
    bool isTaveloS() override;
    bool isLiftPanel() override;
    bool hasCamera() override;
    bool supportsTouchAdjust() override { return false; }
    // No Wi-Fi on the board; a host names one in P7_WLAN.
    bool supportsWireless() override { return *getWirelessInterfaceName() != '\0'; }
    bool hasWirelessInterface() override { return supportsWireless(); }
    bool hasWiredInterface() override { return true; }
    bool hasUsbInterface() override { return true; }
    bool enforceInterfaceBinding() override { return false; }
    bool panelTimeoutInSeconds() override { return true; }
    bool isDeviceTrelnetValid(int deviceType) override { return deviceType == 2; }
    bool supportDhcp(const char* interfaceName) override;
    bool supportsLoginLogRotation() override { return true; }
    const char* getLoginLogPath() override { return "/opt/logins.log"; }
    int supportsOpenGL() override { return 30; }
    bool supportsVlan() override { return true; }
    bool supportsProfiles() override { return true; }
    bool webRequestCapability() override { return true; }
    int getMaxStringSize() override { return 1024; }
    int getMaxCommandSize() override { return 1024; }
    void setEthernetMode(int) override { }

    // Identity and interfaces. On a host the wired port's name comes from
    // P7_ETH (default "eth0").
    const char* getProductName() override;
    const char* getModelName() override { return getProductName(); }
    const char* getFirmwareVersion() override;
    const char* getTouchVersion() override { return m_touchVersion; }
    const char* getCacheRootDirectory() override { return "/opt/qel"; }
    const char* getWiredInterfaceName() override;
    const char* getWirelessInterfaceName() override;
    // The board has no radio module; on a host P7_ZIGBEE names a serial
    // device that plays one (a test's simulated module).
    const char* getZigbeeDevice() override;
    bool supportsZigbee() override { return getZigbeeDevice() != nullptr; }
    const char* primaryEthernetInterface() override { return getWiredInterfaceName(); }

    // Run-time services.
    int run() override;
    void screenOn() override;
    void screenOff(bool backlightOnly) override;
    bool setBacklightBrightness(unsigned percent);
    void setExternalLedState(int ledId, int value, int spare, uint8_t mode) override;
    void ledsOff();
    int nfcEnable(bool enable) override;
    // Whether the sensor board took the request.
    bool sensorsetDebugLed(int value);
    bool sensorGetVersion(int* major, int* minor, int* build);
    int getRotation() override { return m_rotation.load(); }
    int setRotation(int degrees) override;
    int getTouchRotation() override { return m_touchRotation.load(); }
    int setTouchRotation(int degrees) override;
    int getDisplayRotation() override { return m_displayRotation.load(); }
    int setDisplayRotation(int degrees) override;
    void updateScreenResolution(int* width, int* height, int* refresh) override;
    void verifyTouchResolution(int* width, int* height) override;
    FrameBufferHandle* resizeFrameBuffer() override;
    FrameBufferHandle* getOpenGLFrameBuffer() override;
    void enableDisableTouch(bool enable) override;
    int getScreenSizeCode() override;
    uint64_t getUserStorageSize() override;
    int setLoginBanner(int kind) override;
    void setMfgTestMode(int port) override;
    std::string getVariant();
    int setVariant(const std::string& text);
    unsigned getBrightness() const { return m_brightness.load(); }

    // Firmware, restore, reboot and shutdown.
    bool prepareFirmware() override;
    void finishFirmware() override;
    bool factoryFirmware() override;
    bool previousFirmware() override;
    void restoreDefaultSettings() override;
    void deleteUserPages() override;
    bool rebootSystem(bool saveChanges) override;
    void panelShutdownSleep() override;
    void panelShutdownFast() override;

    // Control link, master connection and setup screen.
    void startVorpManager(int startMode);
    void stopCommunication();
    void restartCommunication();
    const char* getCurrentInterface() override;
    void masterConnected() override;
    void masterDisconnected() override;
    bool isCallAudioActive() override;
    void showSetupScreen() override;
    void updateSensorSetup(int a, int b) override;
    void updatePowerSetup(int a, int b) override;
    void updateSetupButton(int a, int b) override;
    void updateSetupScreen() override;
    void updateInfoSetup(int a, int b) override;
    void startRfbServer() override;
    void setCalibrationPoints();
    static std::string makeButtonRectCommand(unsigned address);

private:
    void initRotationValueFromNv();
    void initTouchFromNv();
    void updateSensorVersion();
    void applyRotationByBoard();
    void storePendingRotation();
    bool sendSensorPacket(char letter, uint8_t value);
    // The monitor loop after its start-up steps.
    void monitor();
    void endCalls();
    bool runProxyCommand(const char* command);
    bool copyDirectoryToUpgrade(const char* source, const char* caller);

    IMXPHALServices* m_services;
    std::unique_ptr<IMXNvInterface> m_pNvInterface;
    std::unique_ptr<IMXInfo> m_pInfo;
    std::unique_ptr<PHALVideoRGB> m_pVideo;
    std::unique_ptr<NvData> m_pNvData;
    std::unique_ptr<IMXC2dFrameBuffer> m_pFrameBuffer;
    std::unique_ptr<IMXResolution> m_pResolution;
    char m_touchVersion[12] = "";
    std::atomic<unsigned> m_brightness { 0 };
    std::atomic<IMXControlLink*> m_pVorpManager { nullptr };
    std::unique_ptr<IMXSleepManager> m_pSleepManager;
    std::unique_ptr<PowerManager> m_pPowerManager;
    std::atomic<uint8_t> m_screenOn { 0 };
    std::atomic<uint8_t> m_uiRotationChanged { 0 };
    std::atomic<int> m_iUiRotationValue { 0 };
    std::atomic<int> m_touchRotation { 0 };
    std::atomic<int> m_displayRotation { 180 };
    std::atomic<int> m_rotation { -1 };
    std::unique_ptr<IMXSensorLink> m_pSensorHandler;
    std::unique_ptr<IMXCursor> m_pCursor;
    C2dImageFactory* m_pImageFactory = nullptr; // installed in GfImage, which owns it
    std::atomic<bool> m_servicesCreated { false };

    static std::atomic<WdMonitorClient*> s_monitorClient;
};
