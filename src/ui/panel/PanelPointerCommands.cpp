// The input, pointer and IR commands of the panel: the input manager's
// pass-through modes, cursor and touch output, the mouse router's buttons,
// simulated touches and button operations (posted to the event loop, never
// run on the views from here) and IR pulses.
#include "ui/panel/PanelDeviceControl.h"

#include "base/Logger.h"
#include "command/CommandPanel.h"
#include "event/ChannelDispatcher.h"
#include "event/CmdDeviceRecords.h"
#include "event/CommandData.h"
#include "event/MouseEvent.h"
#include "input/InputManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "ui/panel/Page.h"
#include "ui/panel/PanelInput.h"
#include "ui/panel/PanelKeyboard.h"
#include "ui/panel/PanelPageControl.h"
#include "ui/panel/PanelPageStore.h"
#include "ui/panel/PanelSetup.h"
#include "ui/panel/PanelViewLink.h"
#include "ui/panel/Popup.h"
#include "ui/widgets/ModelPanelInterface.h"

namespace {

Logger* log()
{
    return Logger::Instance();
}

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

InputManager* inputManager()
{
    PHAL* phal = platform();
    return phal != nullptr ? InputManager::of(phal->getInputManager()) : nullptr;
}

// The mouse router's channels of buttons 0 to 3.
constexpr uint16_t c_mouseButtonChannels[] = { 300, 301, 303, 302 };
constexpr uint16_t c_doubleClickChannel = 306;
// "^MCR" buttons 0 to 2.
constexpr uint32_t c_clickReportBits[] = { 0x1, 0x4, 0x2 };

// The pass-through value of the command group: (v & 15, v >> 4).
void splitModes(uint16_t value, int& modes, int& second)
{
    modes = value == CommandPanel::c_noNumber ? 0 : value & 15;
    second = value == CommandPanel::c_noNumber ? 0 : value >> 4;
}

} // namespace

bool PanelDeviceControl::executeInputCommand(CommandData& data)
{
    const uint16_t* words = data.record<CmdWordsRecord>().values;
    switch (data.id) {
    case 154:
    case 157:
    case 158:
    case 185:
    case 203:
        break;
    case 159: {
        PHAL* phal = platform();
        if (phal == nullptr)
            log()->Log(LogCat::Command, LogLevel::Warn, "Panel::executeCommand %u: no platform; dropped", data.id);
        else if (words[0] == 0)
            phal->panelPassThroughOff();
        else
            phal->panelPassThroughOn();
        return true;
    }
    case 160:
        // The key string is played as typed keys, never logged: it may be a
        // password typed into a remote program.
        m_parts.keyboard.playKeyString(std::string_view(data.record<CmdTextRecord>().text));
        return true;
    default:
        return false;
    }
    InputManager* input = inputManager();
    if (input == nullptr) {
        log()->Log(LogCat::Command, LogLevel::Warn, "Panel::executeCommand %u: no input manager; dropped", data.id);
        return true;
    }
    int first = 0;
    int second = 0;
    switch (data.id) {
    case 154:
        splitModes(words[0], first, second);
        log()->Log(LogCat::Input, LogLevel::Diag, "Mouse passthrough set: modes=%d cards=%d", first, second);
        input->setMouseMode(first, second);
        break;
    case 157:
        if (words[0] == 5)
            input->setKeyboardMode(4, 0);
        else if (words[0] == CommandPanel::c_noNumber)
            input->setKeyboardMode(0, 0);
        else if (words[0] == 0)
            input->setKeyboardMode(1, 0);
        else
            input->setKeyboardMode(2, words[0]);
        break;
    case 158:
        splitModes(words[0], first, second);
        log()->Log(LogCat::Input, LogLevel::Diag, "USB Phub passthrough set to dest(%x) phub=%d", first, second);
        input->setUsbPassThrough(first, second);
        break;
    case 185:
        input->showCursor(static_cast<uint8_t>(words[0]) != 0);
        break;
    case 203:
        input->setTopMode(words[0]);
        break;
    }
    return true;
}

bool PanelDeviceControl::executePointerCommand(CommandData& data)
{
    const uint16_t* words = data.record<CmdWordsRecord>().values;
    switch (data.id) {
    case 155: {
        const uint16_t channel = words[0] < 4 ? c_mouseButtonChannels[words[0]] : 0;
        ChannelDispatcher::getInstance()->sendChannel(0, channel, 1, nullptr);
        return true;
    }
    case 156:
        // A second one disarms the mouse router's double-click latch.
        ChannelDispatcher::getInstance()->sendChannel(0, c_doubleClickChannel, 1, nullptr);
        return true;
    case 161:
        simulatedTouch(data.record<CmdTouchRecord>());
        return true;
    case 182:
        m_parts.setup.setRightButtonChannel(words[0], words[1]);
        return true;
    case 183:
        if (words[0] < 3) {
            const uint32_t bit = c_clickReportBits[words[0]];
            const uint32_t mask = m_parts.views.mouseClickReportMask();
            m_parts.views.setMouseClickReportMask(words[1] != 0 ? mask | bit : mask & ~bit);
        }
        return true;
    case 246:
        irPulse(data.record<CmdIrPulseRecord>());
        return true;
    case 290:
        buttonOperation(data.record<CmdButtonOperationRecord>());
        return true;
    default:
        return false;
    }
}

void PanelDeviceControl::postPointer(uint32_t type, int x, int y)
{
    m_parts.input.postPointerEvent(new MouseEvent(static_cast<Event::EventType>(type), EventPoint { x, y, 0 }, 1, 0));
}

void PanelDeviceControl::simulatedTouch(const CmdTouchRecord& touch)
{
    const int x = touch.x;
    const int y = touch.y;
    const int width = m_parts.screen.screenWidth();
    const int height = m_parts.screen.screenHeight();
    // A point at the width or the height itself still goes: the hit test
    // finds nothing there, as for any touch off every button.
    if (x > width || y > height) {
        log()->Log(LogCat::Command, LogLevel::Warn,
            "Panel::executeCommand ^VTP with invalid coordinates [%d x %d] received; max is [%d x %d]", x, y, width,
            height);
        return;
    }
    if (touch.action == 3) {
        log()->Log(LogCat::Command, LogLevel::Diag, "Panel::executeCommand Simulated MOVE to x[%d] y[%d]", x, y);
        postPointer(Event::MouseMove, x, y);
        return;
    }
    if (touch.action != 0) {
        log()->Log(LogCat::Command, LogLevel::Diag, "Panel::executeCommand Simulated touch PRESS at x[%d] y[%d]", x, y);
        postPointer(Event::MousePress, x, y);
        if (touch.action == 1)
            return;
    }
    log()->Log(LogCat::Command, LogLevel::Diag, "Panel::executeCommand Simulated touch RELEASE at x[%d] y[%d]", x, y);
    postPointer(Event::MouseRelease, x, y);
}

void PanelDeviceControl::irPulse(const CmdIrPulseRecord& pulse)
{
    log()->Print("\nPanel::executeCommand: eMiscIrPulse miscIrPulse.port=%d,miscIrPulse.channel=%d, "
                 "miscIrPulse.onTime=%d, miscIrPulse.offTime=%d\n",
        pulse.port, pulse.channel, pulse.onTime, pulse.offTime);
    InputManager* input = inputManager();
    if (input == nullptr) {
        log()->Log(LogCat::Command, LogLevel::Warn, "Panel::executeCommand IR pulse: no input manager; dropped");
        return;
    }
    const auto channel = static_cast<uint8_t>(pulse.channel);
    const auto onTime = static_cast<uint8_t>(pulse.onTime);
    const auto offTime = static_cast<uint8_t>(pulse.offTime);
    const uint32_t port = pulse.port;
    // Port 0 names no IR port: a project without one leaves its setting 0.
    if (port == 0)
        return;
    if (port == m_parts.setup.irEmit38) {
        input->transmitIR(9, channel, onTime, offTime);
    } else if (port == m_parts.setup.irEmit455) {
        input->transmitIR(10, channel, onTime, offTime);
    } else if (m_parts.setup.isIrPort(port)) {
        const uint32_t slot = m_parts.setup.getIrOutPortUser(port);
        log()->Log(LogCat::Phal, LogLevel::Diag, "Converting user supplied port(%d) to IRPort index(%d)",
            static_cast<int>(port), static_cast<int>(slot));
        input->transmitIR(static_cast<uint8_t>(slot), channel, onTime, offTime);
    } else if (port == m_parts.setup.irRecv38) {
        input->irReceivePort(9);
    } else if (port == m_parts.setup.irRecv455) {
        input->irReceivePort(10);
    }
}

void PanelDeviceControl::buttonOperation(const CmdButtonOperationRecord& operation)
{
    GfString pageName(operation.page);
    GfString buttonName(operation.button);
    if (buttonName.empty()) {
        buttonName = pageName;
        pageName.clear();
        if (Page* page = m_parts.pages.currentPage()) {
            Popup* top = m_parts.pages.hasPopup(GfString(), GfString()) ? page->getTopPopup() : nullptr;
            pageName = top != nullptr ? top->getName() : page->getName();
        }
    }
    Model* found = m_parts.store.findButton(pageName, buttonName);
    if (found == nullptr) {
        log()->Log(
            LogCat::Command, LogLevel::Diag, "Page/button %s/%s not found", pageName.c_str(), buttonName.c_str());
        return;
    }
    // A page named as the button is no button to act on.
    if (found->getName() != buttonName || dynamic_cast<Page*>(found) != nullptr)
        return;
    const GfRect at = found->getRect();
    const int xOffset = operation.xOffset;
    const int yOffset = operation.yOffset;
    int x = 0;
    int y = 0;
    if (xOffset == 0 && yOffset == 0) {
        x = at.left + at.width() / 2;
        y = at.top + at.height() / 2;
    } else {
        x = xOffset >= 0 ? at.left + xOffset : at.right + 1 + xOffset;
        y = yOffset >= 0 ? at.top + yOffset : at.bottom + 1 + yOffset;
    }
    const char* name = buttonName.c_str();
    const uint8_t action = operation.action;
    if (action <= 1 && (x < at.left || y < at.top || x > at.right + 1 || y > at.bottom + 1)) {
        log()->Log(LogCat::Command, LogLevel::Error,
            "Operation out of range  xoff/yoff (%d:%d), button start (%d:%d) width/height(%d:%d)", xOffset, yOffset,
            at.left, at.top, at.width(), at.height());
        return;
    }
    const ModelView* view = found->getView();
    const bool onScreen = view != nullptr && view->isOnScreen();
    switch (action) {
    case 0:
        log()->Log(LogCat::Command, LogLevel::Diag, "Release: %s @ %d:%d", name, x, y);
        postPointer(Event::MouseRelease, x, y);
        break;
    case 1:
    case 2:
        if (!onScreen) {
            log()->Log(LogCat::Command, LogLevel::Diag, "Button %s not on-screen for %s @ %d,%d", name,
                action == 1 ? "push" : "pulse", x, y);
            break;
        }
        log()->Log(LogCat::Command, LogLevel::Diag, "%s: %s @ %d:%d", action == 1 ? "Push" : "Pulse", name, x, y);
        postPointer(Event::MousePress, x, y);
        if (action == 2)
            postPointer(Event::MouseRelease, x, y);
        break;
    case 3:
        log()->Log(LogCat::Command, LogLevel::Diag, "Move: %s @ %d:%d", name, xOffset, yOffset);
        postPointer(Event::MouseMove, xOffset, yOffset);
        break;
    case 4:
        log()->Log(LogCat::Command, LogLevel::Diag, "Move: %s @ %d:%d", name, x, y);
        postPointer(Event::MouseMove, x, y);
        break;
    default:
        log()->Log(LogCat::Command, LogLevel::Warn, "Invalid ^DOP action.");
        break;
    }
}
