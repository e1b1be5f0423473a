// The platform: the one object through which the rest of the program reaches
// the hardware and the operating system's platform services: identity and
// versions, the non-volatile parameter block, the screen and its backlight,
// rotation, beeps, LEDs, sensors, network interfaces, video inputs, power and
// sleep, firmware staging, factory restore, reboot and shutdown.
//
// PHAL is abstract. It gives three kinds of behaviour: shared code (the
// platform thread "PHAL", the beep sounds, the network-interface list and its
// look-ups), constant answers (the capabilities), and for operations that a
// platform may lack a default that logs "Method [PHAL::%s] invoked but not
// implemented in child class" and answers a neutral value. The one concrete
// platform is the i.MX one. Start-up creates it and stores it in PHALKeeper;
// every caller reaches it through PHALKeeper::getInstance()->phal(). Callers
// ask the platform's capabilities, never which platform or board runs.
//
// The platform owns the services it hands out through its getters (the
// non-volatile block, the board information, the sleep manager, the
// resolution object, the power and video-input objects); their classes live
// beside this one. What the platform needs from the layers above it (sound
// manager, settings, panel, video box, drawing engine) it reaches through
// PhalHost. What it hands out of the layers above it (the input manager, the
// control-link manager, the frame buffer) it names by handles of its own;
// the library of each converts the handle back.
//
// Threads and locks: the platform thread runs run() from startThread until
// stopThread; m_interfaceMutex guards the interface list's look-ups and the
// primary-interface cache and is never held while calling a virtual
// operation. A concrete platform stops its thread in its own destructor: the
// thread runs the concrete run(), which must not outlive the concrete part.
#pragma once

#include "base/GfString.h"
#include "kv/KvLockPtr.h"
#include "kv/kvThread.h"
#include "phal/FrameBufferHandle.h"
#include "phal/InputManagerHandle.h"
#include "phal/NetworkInterface.h"
#include "phal/VorpManagerHandle.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class PHALInfo;
class PHALVideoRGB;
class NvData;
class PowerManager;
class DockingStation;
class Resolution;
class SleepManager;
struct MeshInterfaceInfo;

class PHAL {
public:
    using NetworkInterfaceList = std::vector<std::unique_ptr<NetworkInterface>>;

    // Thread states.
    static constexpr uint8_t c_threadRunning = 0;
    static constexpr uint8_t c_threadStopRequested = 1;
    static constexpr uint8_t c_threadStopped = 2;

    PHAL();
    virtual ~PHAL();
    PHAL(const PHAL&) = delete;
    PHAL& operator=(const PHAL&) = delete;

    // Services.
    virtual PHALInfo* getPhalInfo() = 0;
    virtual InputManagerHandle* getInputManager() = 0;
    virtual PHALVideoRGB* getPhalVideo() = 0;
    virtual NvData* getNvData() = 0;
    virtual PowerManager* getPowerManager() = 0;
    virtual DockingStation* getDockingStation() { return nullptr; }
    virtual VorpManagerHandle* getVorpManager() = 0;
    virtual Resolution* getResolution() = 0;
    virtual SleepManager* getSleepManager() = 0;

    // Capabilities.
    virtual bool supportsSound() = 0;
    virtual bool supportsSip() { return false; }
    virtual bool supportsIntercom() { return false; }
    virtual bool panelCommandCapability() { return false; }
    virtual bool supportsVideoCom() { return false; }
    virtual bool supportsDynamicImages() { return true; }
    virtual bool imageCacheCapability() { return true; }
    virtual bool audioGainCapability() { return true; }
    // One master volume in place of the per-device volumes.
    virtual bool usesMasterVolume() { return false; }
    virtual bool hasLightSensor() { return true; }
    virtual bool hasMotionSensor() { return true; }
    // A raise/lower position sensor: the panels that lift have one.
    virtual bool hasPositionSensor() { return isLiftPanel(); }
    virtual bool hasSerialSensorBoard() { return false; }
    virtual bool supportsSpeech() { return true; }
    virtual bool networkNameCapability() { return true; }
    virtual bool isTaveloS() { return true; }
    virtual bool supportsTouchAdjust() { return true; }
    virtual bool listBoxCapability() { return true; }
    virtual bool tableBoxCapability() { return false; }
    virtual bool supportsVideoRgb() { return false; }
    // A motion-JPEG stream may go to the media manager's hardware decoder
    // instead of frame by frame through the image cache.
    virtual bool canAccelerateMotionJpeg() { return false; }
    virtual bool calibrationAdjustCapability() { return false; }
    virtual bool screenBufferCapability() { return false; }
    virtual int getVideoInputCount() { return 2; }
    // "Composite", "S Video"; "" outside 0 .. getVideoInputCount() - 1.
    virtual const char* getVideoInputName(int index);
    virtual bool supportsResolutionSetupPages() { return true; }
    virtual int getDefaultScreenWidth() { return 640; }
    virtual int getDefaultScreenHeight() { return 480; }
    virtual bool xmlPayloadCapability() { return false; }

    // Screen.
    virtual FrameBufferHandle* resizeFrameBuffer() = 0;
    virtual FrameBufferHandle* getOpenGLFrameBuffer() { return nullptr; }
    virtual void screenOn() = 0;
    virtual void screenOff(bool backlightOnly) = 0;
    virtual void updateScreenResolution(int* width, int* height, int* refresh) = 0;
    virtual void updateResolution(int* width, int* height, int* refresh);
    virtual int getDefaultRefreshRate() { return 60; }
    virtual void verifyTouchResolution(int* width, int* height);

    // Setup pages.
    virtual void updateSensorSetup(int a, int b) = 0;
    virtual void updatePowerSetup(int a, int b) = 0;
    virtual void updateSetupButton(int a, int b) = 0;
    virtual void updateSetupScreen() = 0;
    virtual void updateInfoSetup(int a, int b) = 0;
    virtual void updatePanel();
    virtual bool isCallAudioActive() = 0;
    virtual void restoreDefaultSettings();
    virtual void deleteUserPages();

    // Life cycle: init loads the beep sounds; the concrete init creates the
    // platform's services, then runs this one and finally startThread.
    virtual void init();
    virtual void startThread();
    // Waits (without limit) until the thread has acknowledged; returns at once
    // when it was never started or has already ended.
    virtual void stopThread();
    virtual void controlLinkNotification(int /*state*/) { }
    virtual bool reservedTrue() { return true; }
    virtual bool reservedFalse() { return false; }
    virtual void powerOff();
    virtual int getScreenSizeCode() = 0;
    virtual bool isHighCurrent();

    // Network interfaces.
    virtual const char* primaryEthernetInterface();
    virtual NetworkInterface* getPrimaryNetworkInterface();
    // The last interface of that name; null when none.
    virtual NetworkInterface* getNetworkInterface(const char* name);
    // Filled by the concrete platform's initialisation, before other threads
    // read it; not changed afterwards.
    virtual const NetworkInterfaceList& getNetworkInterfaces();
    virtual void setEthernetMode(int mode);
    virtual bool supportsWireless() = 0;
    virtual bool hasWirelessInterface() = 0;
    virtual bool hasWiredInterface() = 0;
    virtual bool hasUsbInterface() = 0;
    virtual bool supportsRoamingA();
    virtual bool supportsSharedWEP();
    virtual void scaleWirelessQuality(int quality);
    virtual void getMeshInterfaceInfo(MeshInterfaceInfo* info);
    virtual void setMeshInterfaceInfo(MeshInterfaceInfo* info);

    // Identity.
    virtual const char* getProductName() = 0;
    virtual const char* getModelName();
    virtual const char* getFirmwareVersion() = 0;
    virtual const char* getTouchVersion();
    virtual const char* getCacheRootDirectory() = 0;

    // Beeps: the sound manager's answer, 0 without a sound manager.
    virtual int playSingleBeep() { return playBeep(m_singleBeep); }
    virtual int playDoubleBeep() { return playBeep(m_doubleBeep); }
    virtual int playNfcTagReadBeep() { return playBeep(m_nfcTagReadBeep); }
    virtual int playSmartCardReadBeep() { return playBeep(m_smartCardReadBeep); }
    virtual int nfcEnable(bool enable);
    virtual void masterConnected();
    virtual void masterDisconnected();
    virtual int reservedZero1() { return 0; }
    // Blocks until the platform thread has begun its run.
    virtual int waitForRun();
    virtual int reservedZero2() { return 0; }

    // Firmware.
    virtual bool prepareFirmware();
    virtual void finishFirmware();
    virtual bool factoryFirmware();
    virtual bool previousFirmware();
    virtual void showSetupScreen();

    // Interface names and the active interface.
    virtual const char* getWiredInterfaceName() { return "eth0"; }
    virtual const char* getWirelessInterfaceName() { return "eth1"; }
    virtual const char* getUsbInterfaceName() { return "usb0"; }
    virtual bool supportsZigbee() { return false; }
    // The ZigBee radio module's serial device (under the system root), or
    // null on a panel without one.
    virtual const char* getZigbeeDevice() { return nullptr; }
    virtual void resetWirelessHardware();
    virtual const char* getCurrentInterface() { return nullptr; }
    virtual bool enforceInterfaceBinding();
    virtual bool isWirelessActive();
    virtual bool isWiredActive();
    virtual bool isUsbActive();
    virtual const char* getActiveInterfaceName();
    virtual bool rebootSystem(bool /*saveChanges*/) { return false; }
    // Makes sure the thread option table holds its built-in rows.
    virtual void registerThreadConfig();

    // Panel elements and timeouts.
    virtual bool sensorEventCapability() { return false; }
    virtual void doExternalButtonHoldAction(int button);
    virtual void doExternalButtonMomentaryAction(int button);
    // The hard buttons of the board: hold time in tenths of a second (0 for
    // none), the channel sent in keypad mode, whether a button is a sensor,
    // the address code of its flyout text (0 for none) and whether the board
    // uses the flyout popup. A board without them answers 0 and false.
    virtual int getExternalButtonHoldTime(int /*button*/) { return 0; }
    virtual int externalButtonChannel(int /*button*/) { return 0; }
    virtual bool isExternalButtonSensor(int /*port*/, int /*channel*/) { return false; }
    virtual int getExternalButtonFlyoutCode(int /*button*/) { return 0; }
    virtual bool supportsExternalButtonFlyout() { return false; }
    virtual bool bankLevelCapability() { return false; }
    virtual bool externalButtonCapability() { return false; }
    virtual bool panelTimeoutInSeconds() { return false; }
    virtual int shutdownTimeoutInDays() { return 0; }
    virtual int reservedZero3() { return 0; }
    virtual GfString reservedText();
    virtual bool supportsSensorSetup() { return true; }
    virtual bool inhibitDisplaySleep() { return false; }
    virtual bool isPanelTimeoutRequired() { return false; }
    virtual bool isDeviceTrelnetValid(int /*deviceType*/) { return true; }
    virtual void panelShutdownSleep();
    virtual void panelShutdownFast();
    virtual void panelPassThroughOn();
    virtual void panelPassThroughOff();
    virtual void selectTouchPanelOutput(int output);
    // The master's "ORES" text; no platform of this program acts on it.
    virtual void handleOresCommand(const GfString& text) { (void)text; }
    virtual uint64_t getUserStorageSize();
    virtual int getRamdiskSize();
    virtual int getLowMemoryThreshold();
    virtual void mousePassThroughChanged() { }
    virtual void startRfbServer();
    virtual bool supportDhcp(const char* interfaceName);
    // Whether the master hears when the web-control server is switched.
    virtual bool reportsRfbServerState() { return false; }
    virtual void setExternalLedState(int ledId, int value, int spare, uint8_t mode);
    virtual bool keyboardRouterCapability() { return false; }

    // Rotation, in degrees.
    virtual int getRotation() { return 0; }
    virtual int setRotation(int degrees);
    virtual int getUiRotation() { return getRotation(); }
    virtual int setUiRotation(int degrees) { return setRotation(degrees); }
    virtual int getTouchRotation() { return getRotation(); }
    virtual int setTouchRotation(int degrees);
    virtual int getDisplayRotation() { return getRotation(); }
    virtual int setDisplayRotation(int degrees);

    virtual bool flyoutCapability() { return false; }
    virtual bool flyoutOpenCapability() { return false; }
    virtual const char* getLoginLogPath() { return ""; }
    virtual bool supportsLoginLogRotation() { return false; }
    virtual int setLoginBanner(int kind);
    virtual int supportsOpenGL();
    virtual int reservedOpenGL() { return supportsOpenGL(); }
    // At most 19 characters are kept.
    virtual void setIdentityString(const char* text);
    virtual const char* getIdentityString() { return m_identityString; }
    virtual bool supportsVlan() { return false; }
    virtual void setMfgTestMode(int /*port*/) { }
    virtual bool supportsProfiles() { return false; }
    virtual bool webRequestCapability() { return false; }
    virtual bool hasCamera() { return false; }
    virtual int getMaxStringSize() { return 200; }
    virtual int getMaxCommandSize() { return 200; }
    virtual bool isLiftPanel() { return false; }
    virtual void enableDisableTouch(bool enable);
    // The body of the thread "PHAL". This one only acknowledges the start and
    // ends; the concrete platform runs its monitor loop until a stop request.
    virtual int run();

    // The thread entry: runs self->run().
    static int thread(PHAL* self);
    static int threadEntry(KvArg self, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg);
    static void notImplemented(const char* name);
    // The IPv4 address text of the wired (0) or wireless (1) interface; null
    // when there is no such interface or it is not present.
    const char* getEthernetAddress(unsigned network);

    void setSingleBeepSound(const GfString& path);
    void setDoubleBeepSound(const GfString& path);
    void setNfcTagReadSound(const GfString& path);
    void setSmartCardReadSound(const GfString& path);

    // Read directly by the panel's gesture recogniser.
    int m_gestureMinStroke = 20;

protected:
    // For the concrete run(): acknowledge the start once, and mark the end as
    // the very last touch of the object.
    void signalRunning();
    void signalStopped();
    uint8_t threadState() const { return m_threadState.load(); }
    // The concrete platform builds its interfaces during its initialisation.
    void addNetworkInterface(std::unique_ptr<NetworkInterface> networkInterface);

private:
    int playBeep(const std::atomic<int>& handle);
    static void loadBeep(std::atomic<int>& handle, const GfString& path);

    std::atomic<uint8_t> m_threadState { c_threadRunning };
    std::atomic<bool> m_threadStarted { false };
    KvTid m_threadId = KV_NO_THREAD;
    std::atomic<int> m_singleBeep { 0 };
    std::atomic<int> m_doubleBeep { 0 };
    std::atomic<int> m_nfcTagReadBeep { 0 };
    std::atomic<int> m_smartCardReadBeep { 0 };
    // Given once when the thread begins its run; waitForRun takes it.
    KvSemPtr m_runSem;
    KvMutexPtr m_interfaceMutex;
    NetworkInterfaceList m_networkInterfaces;
    std::atomic<bool> m_primaryCached { false };
    // Points at the name of an interface of the list, which lives as long as
    // the platform, so a caller's pointer stays valid while the cache moves.
    std::atomic<const char*> m_primaryInterface { "" };
    char m_identityString[20] = "N/A";
};
