// The information and status pages of the setup pages: the program, firmware
// and project versions, the loaded project's identification, the panel
// settings the project defines, the serial number, free memory and storage,
// the bulb hours and the touch settings. It keeps no copy of any of them:
// every refresh reads them from their owners and writes them to the setup
// buttons of port 0 as texts (an empty value clears its field).
//
// No lock and no thread: each refresh runs on its caller's thread; the texts
// take effect on the command parser's thread, in the order queued.
#pragma once

#include "base/GfString.h"
#include "setup/SetupPageManager.h"

#include <cstdint>

class PanelSetup;
class Setup;

class SetupInfo : public SetupPageManager {
public:
    static constexpr const char* c_panelStartEvent = "Panel Start";

    // The panel's settings: its sensors and figures from the project.
    SetupInfo(Setup& owner, const PanelSetup& panelSetup);

    void updateAll();
    void updateVersions();
    void updateProject();
    void updatePanelInfo();
    void updateSerialNumber();
    void updateFileRam();
    void updateTouchSettings();

    // 298 refreshes memory and storage; 1212 does too, then opens the status
    // page.
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void realize() override { updateAll(); }

    // "<free> MB free of <total> MB" with the total rounded up to 64 MB (and
    // a total of 960 MB, a card that reports less than it holds, as 1024).
    static GfString memoryText(uint64_t totalBytes, uint64_t availableBytes);
    static GfString storageText(int64_t freeBytes, int64_t totalBytes);
    // The rotation in degrees, the degree sign (one byte, 0xB0) and the
    // orientation word for 0, 90 and 270.
    static GfString rotationText(int rotation);

protected:
    // What the machine reports; tests give their own figures.
    virtual void memoryBytes(uint64_t& total, uint64_t& available);
    virtual void storageBytes(int64_t& freeBytes, int64_t& totalBytes);
    virtual int64_t bulbSeconds();
    // Records now as the statistics' reset time; false while the clock was
    // never set.
    virtual bool recordResetTime();
    // The recorded reset time; empty while it is the never-set clock's.
    virtual GfString resetTimeText();
    virtual void logPanelStart();

private:
    void text(uint32_t address, const GfString& value);
    void number(uint32_t address, int64_t value);
    const PanelSetup& panelSetup() const;
    int rotation() const;

    Setup& m_owner;
    const PanelSetup& m_panelSetup;
    // The start of the panel is logged once, at the first refresh with a
    // real clock: later refreshes of the panel group are no new start.
    bool m_resetTimeRecorded = false;
};
