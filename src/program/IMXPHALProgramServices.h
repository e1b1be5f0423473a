// The platform's services from the subsystems the program builds: the
// local settings (brightness, stored screen, camera switch, the settings
// file), the application's exit and its services (intercom, call audio,
// profiles, statistics), the command parser and the dispatchers' proxy port,
// sound, input and the sensor microcontroller, the setup pages, SIP, media,
// telnet, the control link and the panel with its project. The program
// hands one of these to its platform and its signal handlers. The colour
// picker comes and goes with the setup pages, and the drawing pass is the
// drawing engine's: those hooks keep IMXPHALServices' answers.
#pragma once

#include "imx/IMXPHALServices.h"

#include <functional>
#include <memory>

class App;
class ColorPicker;
class AudioMixer;
class CardExpansionBox;
class CommandParser;
class IMXSetup;
class IMXTelnetKeeper;
class SetupHost;
class InputManager;
class LocalInfo;
class MatrixInputManager;
class Panel;
class ProgramHotPlugActions;
class ProgramVideoBox;
class VORPManager;

class IMXPHALProgramServices : public IMXPHALServices {
public:
    // The maker of the application the services register with. It is called
    // once, by the first service that needs the application: that is while
    // the platform is made, after its thread table (from which the
    // application's worker takes its stack), when it registers the telnet
    // keeper. Tests hand one that returns an application already made.
    using AppMaker = std::function<App&()>;

    // Over the program's settings record.
    IMXPHALProgramServices(LocalInfo& settings, AppMaker makeApp);
    ~IMXPHALProgramServices() override;

    // The panel and the command parser, which are made after the platform
    // and its application: the program hands them over once it has installed
    // the panel, before the platform's init makes the setup pages over them.
    void attach(Panel& panel, CommandParser& parser);

    bool isCameraEnabled() override;
    int getBrightnessSetting() override;
    void getStoredScreen(int* width, int* height, int* refresh) override;
    bool hasStoredScreen() override;
    void storeScreen(int width, int height, int refresh) override;
    void saveSettings() override;
    void exitApplication(const GfString& reason) override;
    void setMfgTestPort(uint16_t port) override;
    void executeCommand(uint16_t port, const GfString& text) override;
    // Makes the program's control-link manager and starts its transports; the
    // manager lives as long as these services.
    IMXControlLink* startControlLink(int startMode, PHALInfo* info) override;
    // The touch, keyboard and mouse input of the panel; touch starts later,
    // once the screen is set up.
    void createInputManager() override;
    InputManagerHandle* getInputManager() override;
    void startTouch() override;
    // The sensor microcontroller's line with its reading thread; its
    // MatrixInterface goes to App. Null (and logged) when the line is absent.
    std::unique_ptr<IMXSensorLink> createSensorLink(const char* device) override;
    // The sensor microcontroller's low-power mode and the panel size code
    // it reports; nothing (0) without the microcontroller.
    void setSensorLowPower(bool low) override;
    int getScreenSizeCode() override;
    void startRfbServer() override;
    // The video windows of button states, and the media manager that plays
    // their streams (registered with App, which owns it).
    std::unique_ptr<PHALVideoRGB> createVideo() override;
    void registerMediaManager() override;
    bool hasMediaManager() override;
    void shutdownAllStreams() override;
    // The video-call sender over the camera encoder, handed to App; the
    // camera's USB line to the external connector at start-up.
    void createVideocom() override;
    void switchCameraBus() override;
    // The sound manager with the internal device ("default", mixer "default")
    // selected, handed to App; the mixer lives as long as these services.
    void createSound() override;
    // The telnet console's keeper, registered with App; init starts the
    // console from the settings.
    void createTelnetKeeper() override;
    // The remote-desktop connection manager, registered with App (which owns
    // it): the page reader makes virtual-PC buttons through it.
    void createRemoteDesktop() override;
    void initTelnetKeeper() override;
    void deleteTelnetKeeper() override;
    // The setup pages (IMXSetup on the panel's host), handed to App; start-up
    // realises them once the control link runs. They go with these services
    // or with deleteServices.
    void createSetup() override;
    void realizeSetup();
    void deleteSetup();
    bool hasSetup() override { return m_setup != nullptr; }
    IMXSetup* getSetup() const { return m_setup; }
    void suspendPeriodicChecks(bool suspend) override;
    // A finished firmware transfer: the next removal of the media reboots.
    void setFirmwareStaged() override;
    void updateSetupButton(int channel, int sendLevels) override;
    // The sensor and power pages refresh after a settings command.
    void updateSensorSetup(int channel, int sendLevels) override;
    void updatePowerSetup(int channel) override;
    void updateSetupScreen() override;
    // The information pages' serial number.
    void updateInfoSetup() override;
    // The kit the setup pages offer from the medium.
    GfString getSelectedFirmwarePath() override;
    bool hasPowerPage() override;
    void hideConnectionPopups() override;
    // The application's profiles: the manufacturing test profile left for
    // the default one.
    bool isMfgTestProfileActive() override;
    void activateDefaultProfile() override;
    void deleteServices() override;
    // The SIP telephone's facade, handed to App, with the stack's ringing and
    // call-media hooks, and its service started from the SIP settings.
    void registerSip() override;
    bool hasSipUserAgent() override;
    int getSipState() override;
    void sipConfigUpdate() override;
    bool hasIntercom() override;
    // The intercom's call ends (the master hears "^ICE"), then the agent's.
    void endAllCalls() override;
    void sipDisconnect() override;
    // The call audio's streams are open.
    bool isCallAudioActive() override;
    // Every statistic on the program's output.
    void dumpAllStats() override;
    // The video expansion box (IMXPHALProgramVideoBox.cpp): its digital
    // video card in slot 0, the card manager started and checked from the
    // platform's monitor thread.
    void installVideoCard() override;
    void startVideoCards() override;
    void checkVideoBox() override;
    void releaseVideoBox();
    // The picture viewer on the panel, registered with App, searching the
    // USB drives' mount points (IMXPHALProgramPictureView.cpp).
    void createPictureView() override;

    // The panel and its project (IMXPHALProgramPanel.cpp): the lift
    // position, the power strings, the current page and the flips the
    // setup screen makes, the project's pages, the touch calibration.
    bool isPanelRaised() override;
    void sendShutdownString() override;
    GfString getWakeupString() override;
    GfString getCurrentPageName() override;
    void flipToPage(const GfString& name) override;
    bool projectHasPage(const char* name) override;
    void cancelCalibration() override;

private:
    App& app() const;
    Panel& panel() const;
    MatrixInputManager* sensor() const;

    LocalInfo& m_settings;
    AppMaker m_makeApp;
    // Null until the maker made it.
    mutable App* m_app = nullptr;
    Panel* m_panel = nullptr;
    CommandParser* m_parser = nullptr;
    // The card manager's expansion box, handed to the link's firmware
    // installer: it goes after the link.
    std::unique_ptr<CardExpansionBox> m_expansionBox;
    std::unique_ptr<VORPManager> m_vorpManager;
    std::unique_ptr<IMXControlLink> m_link;
    // Before the input manager, whose watcher uses it: it goes last.
    std::unique_ptr<ProgramHotPlugActions> m_hotPlug;
    std::unique_ptr<InputManager> m_inputManager;
    std::unique_ptr<AudioMixer> m_internalMixer;
    // Owned by App once registered.
    IMXTelnetKeeper* m_telnet = nullptr;
    std::unique_ptr<SetupHost> m_setupHost;
    IMXSetup* m_setup = nullptr; // owned by App, deleted before its host
    // The platform's picker of the colour-picker popups, on the setup host.
    std::unique_ptr<ColorPicker> m_colorPicker;
    bool m_sipStarted = false;
    std::unique_ptr<ProgramVideoBox> m_videoBox;
};
