// What hot plug does in the program: the setup pages' media and user-kit
// hooks and the picture viewer as App has them registered, the USB headset
// (card 1) as the sound manager's device 2 with its own mixer on "hw:1".
#pragma once

#include "input/HotPlugActions.h"

#include <memory>

class App;
class AudioMixer;
class LocalInfo;

class ProgramHotPlugActions : public HotPlugActions {
public:
    ProgramHotPlugActions(App& app, LocalInfo& settings);
    ~ProgramHotPlugActions() override;

    void userPageDownloadReady(const std::string& name) override;
    void userPageMediaRemoved() override;
    void userKitFileReady(const std::string& line) override;
    void refreshAudioDevices() override;
    bool pictureViewRunning() override;
    void stopPictureView() override;
    void startPictureView(int mode) override;
    bool picturePreviewEnabled() override;
    bool usbHeadsetPresent() override;
    bool addUsbHeadset() override;
    void removeUsbHeadset() override;

private:
    App& m_app;
    LocalInfo& m_settings;
    std::unique_ptr<AudioMixer> m_usbMixer;
};
