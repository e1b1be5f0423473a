// The panel's device commands: power, the setup and calibration pages, the
// platform's outputs (PanelDeviceControl.cpp), input, pointer and IR
// (PanelPointerCommands.cpp) and sound (PanelSoundCommands.cpp), with the
// panel information texts and the popup report mode they set.
#pragma once

#include "base/GfString.h"
#include "ui/panel/PanelServices.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

struct CmdButtonOperationRecord;
struct CmdIrPulseRecord;
struct CmdTouchRecord;
class CommandData;
class ModelPanelInterface;
class PanelInput;
class PanelKeyboard;
class PanelPageControl;
class PanelPageStore;
class PanelPower;
class PanelSetup;
class PanelViewLink;

class PanelDeviceControl {
public:
    static constexpr int c_panelInfoTexts = 5;

    // The parts the commands act on; the screen's size from screen.
    struct Parts {
        PanelSetup& setup;
        PanelPower& power;
        PanelInput& input;
        PanelKeyboard& keyboard;
        PanelViewLink& views;
        PanelPageStore& store;
        PanelPageControl& pages;
        ModelPanelInterface& screen;
        const PanelServices& services;
    };

    explicit PanelDeviceControl(const Parts& parts)
        : m_parts(parts)
    {
    }
    PanelDeviceControl(const PanelDeviceControl&) = delete;
    PanelDeviceControl& operator=(const PanelDeviceControl&) = delete;

    // True when the id is one of the device commands.
    bool execute(CommandData& data);
    // Text 1 to 5 of the panel information page ("@SWK" sets 2, "@SSL" 3);
    // empty for any other number.
    GfString panelInfoText(int number) const;
    // The popup reports of "^PUN": 0 none, 1 user popups, 2 all.
    uint32_t popupNotifyMode() const { return m_popupNotifyMode.load(); }

private:
    bool executePowerCommand(CommandData& data);
    bool executeInputCommand(CommandData& data);
    bool executePointerCommand(CommandData& data);
    bool executePlatformCommand(CommandData& data);
    bool executeSoundCommand(CommandData& data);
    bool executeIntercomCommand(CommandData& data);
    void wakeCommand();
    void sleepCommand();
    void simulatedTouch(const CmdTouchRecord& touch);
    void irPulse(const CmdIrPulseRecord& pulse);
    void buttonOperation(const CmdButtonOperationRecord& operation);
    // A pointer event of the master's, on the event loop after those queued.
    void postPointer(uint32_t type, int x, int y);
    void setPanelInfoText(int number, const char* text);

    Parts m_parts;
    mutable std::mutex m_panelInfoLock;
    std::array<GfString, c_panelInfoTexts> m_panelInfo;
    std::atomic<uint32_t> m_popupNotifyMode { 0 };
};
