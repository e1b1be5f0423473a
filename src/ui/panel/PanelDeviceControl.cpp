// The device commands of the panel: power, the setup and calibration pages,
// and the platform's outputs. Input, pointer and IR commands are in
// PanelPointerCommands.cpp. A service the board lacks is logged and the
// command dropped; nothing answers the master.
#include "ui/panel/PanelDeviceControl.h"

#include "base/Logger.h"
#include "core/SetupInterface.h"
#include "event/CmdDeviceRecords.h"
#include "event/CommandData.h"
#include "input/Gesture.h"
#include "input/InputManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/PowerManager.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "ui/panel/PanelInput.h"
#include "ui/panel/PanelPageControl.h"
#include "ui/panel/PanelPower.h"
#include "ui/panel/PanelViewLink.h"

#include <algorithm>

namespace {

Logger* log()
{
    return Logger::Instance();
}

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

void unavailable(uint32_t id, const char* service)
{
    log()->Log(LogCat::Command, LogLevel::Warn, "Panel::executeCommand %u: no %s on this panel; dropped", id, service);
}

} // namespace

bool PanelDeviceControl::execute(CommandData& data)
{
    return executePowerCommand(data) || executeInputCommand(data) || executePointerCommand(data)
        || executePlatformCommand(data) || executeSoundCommand(data) || executeIntercomCommand(data);
}

GfString PanelDeviceControl::panelInfoText(int number) const
{
    if (number < 1 || number > c_panelInfoTexts)
        return GfString();
    std::lock_guard lock(m_panelInfoLock);
    return m_panelInfo[static_cast<std::size_t>(number - 1)];
}

void PanelDeviceControl::setPanelInfoText(int number, const char* text)
{
    std::lock_guard lock(m_panelInfoLock);
    m_panelInfo[static_cast<std::size_t>(number - 1)] = GfString(text);
}

bool PanelDeviceControl::executePowerCommand(CommandData& data)
{
    switch (data.id) {
    case 141:
    case 142:
        setPanelInfoText(data.id == 141 ? 2 : 3, data.record<CmdTextRecord>().text);
        // The setup pages' information page shows the texts.
        if (SetupInterface* setup = m_parts.services.setup.get())
            setup->setupApiUpdatePanelInfo();
        return true;
    case 146: {
        PHAL* phal = platform();
        if (InputManager* input = phal != nullptr ? InputManager::of(phal->getInputManager()) : nullptr)
            input->cancelCalibration();
        m_parts.pages.flipToPage(GfString("__setup"), true, true, GfString(), 0, 15, false);
        return true;
    }
    case 147: {
        PHAL* phal = platform();
        InputManager* input = phal != nullptr ? InputManager::of(phal->getInputManager()) : nullptr;
        if (input == nullptr) {
            unavailable(data.id, "input manager");
        } else if (phal->isTaveloS()) {
            input->cancelCalibration();
            input->startCalibration();
        }
        return true;
    }
    case 151:
        wakeCommand();
        return true;
    case 152:
        sleepCommand();
        return true;
    case 153:
        m_parts.power.shutdownSleep();
        return true;
    default:
        return false;
    }
}

void PanelDeviceControl::wakeCommand()
{
    PHAL* phal = platform();
    if (phal != nullptr && phal->hasPositionSensor() && !m_parts.input.isFlippedUp()) {
        log()->Log(LogCat::Input, LogLevel::Diag,
            "Panel::executeCommand ePanelWakeup: Cannot wake up because position is not flipped up!");
        return;
    }
    if (SleepManager* sleep = phal != nullptr ? phal->getSleepManager() : nullptr)
        sleep->restart();
    m_parts.power.resetShutdownTimer();
    m_parts.power.displayWake();
}

void PanelDeviceControl::sleepCommand()
{
    if (!m_parts.input.touchRouter().touchDown()) {
        m_parts.power.displaySleep();
        return;
    }
    m_parts.power.setSleepPending(true);
    // The finger may have lifted between the check and the mark, after the
    // release had looked for it: take the mark back and sleep now.
    if (!m_parts.input.touchRouter().touchDown() && m_parts.power.takeSleepPending())
        m_parts.power.displaySleep();
}

bool PanelDeviceControl::executePlatformCommand(CommandData& data)
{
    const uint16_t* words = data.record<CmdWordsRecord>().values;
    PHAL* phal = platform();
    switch (data.id) {
    case 247: // accepted; nothing to do
        return true;
    case 248:
    case 261:
    case 262:
    case 280:
    case 289:
        if (phal == nullptr) {
            unavailable(data.id, "platform");
            return true;
        }
        break;
    case 281:
        if (Gesture* gesture = m_parts.input.gesture())
            gesture->setReportMode(data.record<CmdTextRecord>().text);
        else
            unavailable(data.id, "gesture recogniser");
        return true;
    case 282: {
        // The setup pages' show command for their setup button, address 8;
        // the subpage viewers hide their scroll bars with it.
        LocalInfo::getInstance()->setHideScrollIndicators(words[0] != 0);
        m_parts.views.command(0, GfString(words[0] != 0 ? "^SHO-8,0" : "^SHO-8,1"));
        return true;
    }
    case 283: {
        const uint32_t mode = std::min<uint32_t>(static_cast<uint8_t>(words[0]), 2);
        m_popupNotifyMode.store(mode);
        log()->Log(LogCat::Command, LogLevel::Diag, "%sabling popup notify events mode: %d", mode == 0 ? "Dis" : "En",
            static_cast<int>(mode));
        return true;
    }
    default:
        return false;
    }
    switch (data.id) {
    case 248: {
        const CmdLedRecord& led = data.record<CmdLedRecord>();
        phal->setExternalLedState(led.led, static_cast<int>(led.value), static_cast<int>(led.colour), led.mode);
        break;
    }
    case 261:
        m_parts.power.noteUserActivity();
        phal->selectTouchPanelOutput(words[0]);
        break;
    case 262:
        m_parts.power.noteUserActivity();
        phal->handleOresCommand(GfString(data.record<CmdTextRecord>().text));
        break;
    case 280:
        if (PowerManager* power = phal->getPowerManager())
            power->setCharging(words[0], words[1]);
        else
            unavailable(data.id, "power manager");
        break;
    case 289:
        log()->Log(LogCat::Command, LogLevel::Diag, "Panel::executeCommand manufacturing test mode %d", words[0]);
        phal->setMfgTestMode(words[0]);
        break;
    }
    return true;
}
