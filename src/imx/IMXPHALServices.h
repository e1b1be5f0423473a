// What the i.MX platform builds and calls in the subsystems above it: sound,
// input, video and media, the setup pages, SIP and intercom, telnet, the
// picture viewer, the video box, the control link, the panel and its settings.
// The platform library links below those subsystems, so each place where
// IMXPHAL creates or calls one is an operation here. The program hands
// IMXPHAL an implementation that forwards to the real subsystems; this base
// answers as a panel without them (a test's platform): nothing is created,
// queries give their neutral value, and the drawing pass goes to the drawing
// engine.
//
// Ownership: what an operation creates belongs to the implementation (or to
// App, where it is handed over), except the objects returned by unique_ptr.
// Calls come from the threads named at each group.
#pragma once

#include "base/GfString.h"
#include "imx/IMXSensorLink.h"
#include "imx/IMXSignalServices.h"
#include "phal/InputManagerHandle.h"

#include <cstdint>
#include <memory>

class IMXControlLink;
class PHALInfo;
class PHALVideoRGB;

class IMXPHALServices : public IMXSignalServices {
public:
    ~IMXPHALServices() override = default;

    // Construction and init (main thread), in the platform's order.
    // The telnet keeper, handed to App::setTelnetInterface; deleted again by
    // deleteTelnetKeeper (reboot, destruction).
    virtual void createTelnetKeeper() { }
    virtual void deleteTelnetKeeper() { }
    virtual void initTelnetKeeper() { }
    virtual void createColorPicker() { }
    virtual void deleteColorPicker() { }
    // Sound manager, mixer "default" type 1, device "Internal", mixer controls
    // and stored volumes; the sound manager goes to App::setSoundManager.
    virtual void createSound() { }
    virtual void createRemoteDesktop() { }
    virtual void createInputManager() { }
    // The input manager made above, for PHAL::getInputManager.
    virtual InputManagerHandle* getInputManager() { return nullptr; }
    virtual std::unique_ptr<PHALVideoRGB> createVideo();
    virtual void registerMediaManager() { }
    virtual void createSetup() { }
    // Only called where the platform supports SIP or video calls.
    virtual void registerSip() { }
    virtual void createVideocom() { }
    virtual void createPictureView() { }
    // "PanelTouchThread" for the input manager's own touch handler.
    virtual void startTouch() { }
    // The sensor microcontroller's serial link; its own touch thread is
    // started by the implementation. Null when it cannot be made.
    virtual std::unique_ptr<IMXSensorLink> createSensorLink(const char* device);
    virtual void installVideoCard() { }
    virtual bool isCameraEnabled() { return false; }
    virtual void switchCameraBus() { }
    // The objects of the steps above, in the destructor's order.
    virtual void deleteServices() { }

    // Monitor loop (thread "PHAL").
    virtual void resetColorPicker() { }
    virtual void startVideoCards() { }
    virtual void checkVideoBox() { }
    // One drawing pass; true when it completed.
    virtual bool runDrawingPass();

    // Screen and settings (callers' threads).
    virtual bool isPanelRaised() { return true; }
    virtual void setSensorLowPower(bool /*low*/) { }
    virtual void suspendPeriodicChecks(bool /*suspend*/) { }
    virtual int getScreenSizeCode() { return 0; }
    // Local settings: the brightness in percent and the stored screen.
    virtual int getBrightnessSetting() { return 80; }
    virtual void getStoredScreen(int* width, int* height, int* refresh);
    // False when the settings file could not be read: its screen is then
    // no mode to compare with, only a default.
    virtual bool hasStoredScreen() { return true; }
    // Stores the screen and writes the settings file.
    virtual void storeScreen(int /*width*/, int /*height*/, int /*refresh*/) { }
    // Writes the settings file when it changed.
    virtual void saveSettings() { }
    // Ends the event loop; by default through SignalEventHandler's exit
    // action (App::exitP7 once start-up installed it).
    virtual void exitApplication(const GfString& reason);
    // Manufacturing test port: dispatchers' proxy port, command parser port.
    virtual void setMfgTestPort(uint16_t /*port*/) { }

    // Setup pages and firmware (event loop, telnet).
    virtual bool hasSetup() { return false; }
    // The firmware file chosen on a memory card or USB drive; empty for none.
    virtual GfString getSelectedFirmwarePath() { return {}; }
    virtual void setFirmwareStaged() { }
    virtual bool isMfgTestProfileActive() { return false; }
    virtual void activateDefaultProfile() { }
    virtual void sendShutdownString() { }
    virtual void updateSensorSetup(int /*a*/, int /*b*/) { }
    virtual bool hasPowerPage() { return false; }
    virtual void updatePowerSetup(int /*value*/) { }
    virtual void updateSetupButton(int /*a*/, int /*b*/) { }
    virtual void updateSetupScreen() { }
    virtual void updateInfoSetup() { }
    virtual void hideConnectionPopups() { }

    // Calls (control link's threads, event loop, signal thread).
    bool hasSipUserAgent() override { return false; }
    virtual bool hasIntercom() { return false; }
    // The agent's state number; 0 without agent.
    virtual int getSipState() { return 0; }
    virtual void sipConfigUpdate() { }
    // The intercom's endCallNotify, the agent's EndAllCallsNotify.
    virtual void endAllCalls() { }
    void sipDisconnect() override { }
    virtual bool isCallAudioActive() { return false; }
    bool hasMediaManager() override { return false; }
    void shutdownAllStreams() override { }
    void dumpAllStats() override { }

    // Control link (main thread at start-up). The platform never deletes it.
    virtual IMXControlLink* startControlLink(int /*startMode*/, PHALInfo* /*info*/) { return nullptr; }

    // Panel and project.
    virtual GfString getCurrentPageName() { return {}; }
    // Empty name: the previous page.
    virtual void flipToPage(const GfString& /*name*/) { }
    virtual bool projectHasPage(const char* /*name*/) { return false; }
    virtual void cancelCalibration() { }
    virtual void executeCommand(uint16_t /*port*/, const GfString& /*text*/) { }
    // The project's wake-up string; empty for none.
    virtual GfString getWakeupString() { return {}; }
    virtual void startRfbServer() { }
};
