#include "setup/SetupWeb.h"

#include "base/Logger.h"
#include "event/CommunicationDispatcher.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr const char* c_typeNames[] = { "Wired", "Wireless" };

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

GfString number(long value)
{
    return GfString(std::to_string(value).c_str());
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

SetupWeb* self(void* owner)
{
    return static_cast<SetupWeb*>(owner);
}

} // namespace

SetupWeb::SetupWeb(Setup& owner, LocalInfo& settings, CommunicationDispatcher& link)
    : m_owner(owner)
    , m_settings(&settings)
    , m_link(&link)
{
}

bool SetupWeb::hasWiredNetwork()
{
    PHAL* phal = platform();
    if (phal == nullptr || phal->getEthernetAddress(0) == nullptr)
        return false;
    const char* wired = phal->primaryEthernetInterface();
    return wired != nullptr && std::strncmp(wired, "eth0", 4) == 0;
}

bool SetupWeb::hasWirelessNetwork()
{
    PHAL* phal = platform();
    return phal != nullptr && phal->supportsWireless();
}

void SetupWeb::realize()
{
    selectWebType();
    updateScreen();
}

void SetupWeb::selectWebType()
{
    const bool wired = hasWiredNetwork();
    const bool wireless = hasWirelessNetwork();
    const uint16_t type = m_settings->get(&LocalRecord::webType);
    uint16_t wanted = type;
    bool selectable = false;
    if (wired && wireless) {
        selectable = type <= 1;
        if (type > 1)
            wanted = 1;
    } else if (wired) {
        wanted = 0;
    } else if (wireless) {
        wanted = 1;
    }
    m_typeSelectable = selectable;
    if (wanted != type) {
        m_settings->setWebType(wanted);
        m_settings->updateLocalFile();
    }
}

void SetupWeb::updateScreen()
{
    const LocalRecord s = m_settings->snapshot();
    const int connected = m_curConnect.load();
    SetupHost& host = m_owner.host();
    m_owner.setButtonText(266, s.webType < std::size(c_typeNames) ? c_typeNames[s.webType] : "");
    host.command(makeEnableCommand(266, m_typeSelectable.load()));
    m_owner.setButtonText(261, s.webPassword.empty() ? "(None)" : "******");
    m_owner.setButtonText(265, setupCommandText(s.webName));
    host.command(makeEnableCommand(265, s.deviceNameSync == 0));
    m_owner.setButtonText(262, number(s.webPort));
    m_owner.setButtonText(264, number(s.webMaxConnect));
    host.command(makeEnableCommand(264, true));
    m_owner.setButtonText(263, number(connected));
    host.command(makeEnableCommand(263, false));
    const int minutes = s.webMaxTimeout < std::size(c_timeoutMinutes) ? c_timeoutMinutes[s.webMaxTimeout] : 0;
    m_owner.setButtonText(267, Setup::formatMinutes(minutes));
    host.setChannel(330, s.webEnable & 0xFF);
    host.setChannel(333, connected != 0 ? 1 : 0);
}

void SetupWeb::reportWebState()
{
    m_link->setRfbServerState(m_settings->get(&LocalRecord::webEnable));
}

void SetupWeb::setCurrentConnect(int count)
{
    Logger::Instance()->Log(LogCat::Setup, LogLevel::Diag, "SetupWeb::setCurrentConnect m_curConnect=[%d], wCur=[%d]",
        m_curConnect.load(), count);
    if (m_curConnect.exchange(count) != count)
        updateScreen();
}

void SetupWeb::checkChannelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    const bool press = state != 0;
    SetupHost& host = m_owner.host();
    switch (channel) {
    case 330:
        if (press) {
            const uint16_t enable = m_settings->get(&LocalRecord::webEnable);
            m_settings->setWebEnable(enable <= 1 ? static_cast<uint16_t>(1 - enable) : 0);
            updateScreen();
            reportWebState();
        }
        break;
    case 331:
        if (press)
            host.showKeyboard(m_owner.getPrivateKeyboardPopupName(), m_settings->get(&LocalRecord::webPassword),
                "Web Password", this, CallbackPassword);
        break;
    case 332:
        if (press)
            host.showKeyboard(m_owner.getKeypadPopupName(), number(m_settings->get(&LocalRecord::webPort)),
                "Web Port Number", this, CallbackPortNumber);
        break;
    case 334:
        if (press)
            host.showKeyboard(
                m_owner.getKeyboardPopupName(), m_settings->get(&LocalRecord::webName), "Web Name", this, CallbackName);
        break;
    case 335:
        if (press) {
            host.setChannel(channel, state);
            m_settings->cycleWebType();
            updateScreen();
            reportWebState();
        }
        break;
    case 336:
    case 337:
        m_owner.repeatKeyInput(channel, state);
        break;
    case 338:
        if (press) {
            host.setChannel(channel, state);
            m_settings->cycleWebMaxConnect();
            updateScreen();
        }
        break;
    case 339:
        if (press)
            updateScreen();
        break;
    default:
        break;
    }
}

void SetupWeb::checkRepeatKey(uint16_t channel)
{
    if (channel == 336)
        m_settings->incWebMaxTimeout();
    else if (channel == 337)
        m_settings->decWebMaxTimeout();
    else
        return;
    updateScreen();
}

int SetupWeb::portNumberEntered(const char* text)
{
    const char* digits = text ? text : "";
    char* end = nullptr;
    errno = 0;
    const long long port = std::strtoll(digits, &end, 10);
    // An empty entry is port 0; a number the port cannot hold is ignored.
    if (errno == 0 && port >= 0 && port < 65536)
        m_settings->setWebPort(static_cast<uint16_t>(port));
    updateScreen();
    reportWebState();
    return 1;
}

int SetupWeb::nameEntered(const char* text)
{
    std::string name = text ? text : "";
    std::size_t first = 0;
    while (first < name.size() && isBlank(name[first]))
        ++first;
    std::size_t last = name.size();
    while (last > first && isBlank(name[last - 1]))
        --last;
    m_settings->setWebName(GfString(name.substr(first, last - first).c_str()));
    updateScreen();
    reportWebState();
    return 1;
}

int SetupWeb::passwordEntered(const char* text)
{
    const GfString password = text ? text : "";
    const PasswordRuleSet* rules = m_owner.getPasswordRules();
    if (rules == nullptr || !rules->accepts(password.c_str(), password.size())) {
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Info, "SetupWeb::CallbackPassword refused by the rules");
        m_owner.showPasswordRuleWarning();
        return 0;
    }
    m_settings->setWebPassword(password);
    updateScreen();
    reportWebState();
    return 1;
}

void SetupWeb::CallbackPortNumber(void* owner, const char* text)
{
    self(owner)->portNumberEntered(text);
}

void SetupWeb::CallbackName(void* owner, const char* text)
{
    self(owner)->nameEntered(text);
}

void SetupWeb::CallbackPassword(void* owner, const char* text)
{
    self(owner)->passwordEntered(text);
}
