#include "program/ProgramCommandPanelHost.h"

#include "base/Logger.h"
#include "core/App.h"
#include "core/SetupInterface.h"
#include "event/AddressDispatcher.h"
#include "event/AddressElement.h"
#include "event/CommandData.h"
#include "input/InputManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "ui/panel/Panel.h"
#include "vorp/VORPManager.h"
#include "vorp/VorpStack.h"

#include <arpa/inet.h>
#include <optional>

namespace {

// The setup pages' address, mask and gateway texts, in the order the master
// reads them.
constexpr uint16_t c_networkAddresses[] = { 29, 28, 30 };
// The state command that copies a state's text into the block.
constexpr uint32_t c_copyText = 42;

InputManager* inputManager()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    InputManager* input = phal != nullptr ? InputManager::of(phal->getInputManager()) : nullptr;
    if (input == nullptr)
        Logger::Instance()->Log(
            LogCat::Command, LogLevel::Warn, "ProgramCommandPanelHost: ^SKT: no input manager on this panel; dropped");
    return input;
}

// The master the control link is connected to now, if any: besides
// loopback, the one peer the touch stream is for.
std::optional<in_addr_t> connectedMaster()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    VORPManager* link = phal != nullptr ? VORPManager::of(phal->getVorpManager()) : nullptr;
    VorpStack* stack = link != nullptr ? link->getStack() : nullptr;
    const char* text = stack != nullptr ? stack->getMasterIp() : nullptr;
    in_addr address {};
    if (text == nullptr || ::inet_pton(AF_INET, text, &address) != 1 || address.s_addr == INADDR_ANY)
        return std::nullopt;
    return address.s_addr;
}

} // namespace

void ProgramCommandPanelHost::startSocketTouchServer(uint16_t port)
{
    if (InputManager* input = inputManager()) {
        input->socketTouch().setMasterAddressSource(connectedMaster);
        input->startSocketTouchServer(port);
    }
}

void ProgramCommandPanelHost::stopSocketTouchServer()
{
    if (InputManager* input = inputManager())
        input->stopSocketTouchServer();
}

std::string ProgramCommandPanelHost::networkInformation()
{
    // The setup pages read the network state afresh into their elements.
    if (SetupInterface* setup = App::getInstance()->getSetup())
        setup->setupApiUpdatePanelInfo();
    else
        Logger::Instance()->Log(LogCat::Command, LogLevel::Warn,
            "ProgramCommandPanelHost: ?PIF: no setup pages on this panel; their texts may be old or empty");
    std::string text;
    CommandData data;
    for (uint16_t address : c_networkAddresses) {
        data.clear();
        data.id = c_copyText;
        if (AddressElement* element = AddressDispatcher::getInstance()->getElement(0, address, true))
            element->executeStateCommand(0, data);
        text += data.record<CmdTextRecord>().text;
        text += ",";
    }
    return text;
}

std::string ProgramCommandPanelHost::wifiInformation()
{
    SetupInterface* setup = App::getInstance()->getSetup();
    if (setup == nullptr) {
        Logger::Instance()->Log(
            LogCat::Command, LogLevel::Warn, "ProgramCommandPanelHost: ?WIF: no setup pages on this panel; empty");
        return {};
    }
    GfString text;
    if (!setup->setupApiGetWifiInformation(text))
        Logger::Instance()->Log(
            LogCat::Command, LogLevel::Info, "ProgramCommandPanelHost: ?WIF: no Wi-Fi interface on this panel; empty");
    return text.c_str();
}

ProgramCommandPanelHost::ProgramCommandPanelHost(Panel& panel)
    : m_panel(panel)
{
}

bool ProgramCommandPanelHost::hasResource(const char* name)
{
    return m_panel.resources().has(GfString(name ? name : ""));
}

void ProgramCommandPanelHost::addResource(const char* name)
{
    m_panel.resources().add(GfString(name ? name : ""));
}
