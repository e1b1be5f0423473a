/*
 * Gives the network page's parts one way to reach the platform's interfaces, the host's drawing
 * commands, the page's redraw and the keyboard. An entry starts in openKeyboard, which keeps the
 * part's completion, and ends in keyboardDone, which runs it once. The platform is looked up anew
 * at each call, so the lookups also work while there is none.
 */
#include "setup/NetworkPageContext.h"

#include "base/Logger.h"
#include "core/ISipUserAgent.h"
#include "phal/NetworkInterface.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupPageManager.h"

#include <cstring>
#include <utility>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// The completion of the open entry; the keyboard router calls it on the
// event thread with the page's context as owner.
struct PendingEntry {
    static void done(void* owner, const char* text);
};

void PendingEntry::done(void* owner, const char* text)
{
    static_cast<NetworkPageContext*>(owner)->keyboardDone(text);
}

} // namespace

NetworkPageContext::NetworkPageContext(Setup& setup, SetupPageManager& page, ServiceRef<ISipUserAgent> sip)
    : m_setup(setup)
    , m_host(setup.getHost())
    , m_localInfo(setup.getLocalInfo())
    , m_page(page)
    , m_sip(sip)
{
}

PHAL* NetworkPageContext::platform() const
{
    return PHALKeeper::getInstance()->phal();
}

// The fixed name stands in while no platform object exists, so the result is not null in that
// case.
const char* NetworkPageContext::wiredName() const
{
    PHAL* phal = platform();
    return phal ? phal->getWiredInterfaceName() : "eth0";
}

const char* NetworkPageContext::usbName() const
{
    PHAL* phal = platform();
    return phal ? phal->getUsbInterfaceName() : "usb0";
}

// Matches the exact name, case included. Null means no platform, a null name or no match; the
// interface stays owned by its smart pointer, so callers must not delete it.
NetworkInterface* NetworkPageContext::getInterfaceByName(const char* name) const
{
    PHAL* phal = platform();
    if (!phal || !name)
        return nullptr;
    int index = 0;
    for (const auto& interface : phal->getNetworkInterfaces()) {
        if (std::strcmp(interface->getName(), name) == 0) {
            log()->Log(LogCat::Network, LogLevel::Diag, "Found interface %s, index %d", name, index);
            return interface.get();
        }
        ++index;
    }
    return nullptr;
}

void NetworkPageContext::command(const GfString& text)
{
    m_host.command(text);
}

void NetworkPageContext::disableControl(uint32_t address)
{
    command(makeEnableCommand(address, false));
}

void NetworkPageContext::enableControl(uint32_t address)
{
    command(makeEnableCommand(address, true));
}

void NetworkPageContext::setControlText(uint32_t address, const GfString& text)
{
    command(makeTextCommand(address, 0) + setupCommandText(text));
}

void NetworkPageContext::openKeyboard(
    const GfString& popup, const GfString& initial, const char* prompt, Completion completion)
{
    // Stored before the popup opens. There is one slot: a second opening replaces the first
    // completion, which then never runs.
    m_completion = std::move(completion);
    m_host.showKeyboard(popup, initial.c_str(), prompt, this, &PendingEntry::done);
}

void NetworkPageContext::keyboardDone(const char* text)
{
    Completion completion = std::move(m_completion);
    // A moved-from std::function has no specified content, so it is emptied explicitly. Doing this
    // before the call lets the completion open the next keyboard.
    m_completion = nullptr;
    if (completion)
        completion(text);
}

void NetworkPageContext::updateScreen(int channel)
{
    m_page.updateNetworkInfo(channel);
}

void NetworkPageContext::loadNetworkSettings()
{
    m_page.loadNetworkSettings();
}

void NetworkPageContext::disconnectRegisteredAgent()
{
    ISipUserAgent* sip = m_sip.get();
    // Disconnects only in registration state 1; without a user agent, or in another state, nothing
    // happens.
    if (sip && sip->GetRegistrationState() == 1) {
        log()->Log(LogCat::Network, LogLevel::Diag, "Disconnecting from SIP/GW due to network change");
        sip->Disconnect();
    }
}
