// The program's answers to the settings and passcode stores that need the
// layers above them: the sound manager's device in use, the telnet keeper's
// serial speed, the sensor microcontroller's cradle latch, strings to the
// master, the panel's page tracking and its keyboard popups. Registered
// before the settings store is made, so that its first reading already has
// the real services behind it; each operation finds its service when it is
// called, as the services come up after the store.
//
// What the platform has none of keeps the store's neutral answer: no
// docking station (the platform reports none), no pressure calibration (the
// board's input manager keeps none).
#pragma once

#include "settings/SettingsHost.h"

class ProgramSettingsHost : public SettingsHost {
public:
    // Registered while it lives; the previous host comes back after.
    ProgramSettingsHost();
    ~ProgramSettingsHost() override;
    ProgramSettingsHost(const ProgramSettingsHost&) = delete;
    ProgramSettingsHost& operator=(const ProgramSettingsHost&) = delete;

    int currentAudioDevice() override;
    void serialSpeedChanged(uint32_t speedCode) override;
    bool lockCradle() override;
    bool unlockCradle() override;
    void sendString(uint16_t port, const GfString& text) override;
    void sendPageTrackingString() override;
    bool showKeyboard(const GfString& popupName, const GfString& initialText, const char* prompt, void* owner,
        KeyboardCallback onDone, KeyboardCallback onAbort) override;

private:
    SettingsHost* m_previous;
};
