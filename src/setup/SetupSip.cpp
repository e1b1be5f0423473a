#include "setup/SetupSip.h"

#include "base/Logger.h"
#include "core/ISipUserAgent.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

SetupSip* self(void* owner)
{
    return static_cast<SetupSip*>(owner);
}

} // namespace

SetupSip::SetupSip(Setup& owner, LocalInfo& settings, ServiceRef<ISipUserAgent> sip)
    : m_owner(owner)
    , m_settings(&settings)
    , m_sip(sip)
{
    loadSettings();
}

SetupSip::Copy SetupSip::copy()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_copy;
}

void SetupSip::loadSettings()
{
    const LocalRecord s = m_settings->snapshot();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_copy.enabled = s.sipEnabled;
    m_copy.proxyAddress = s.sipProxyAddress;
    m_copy.port = s.sipPortNumber;
    m_copy.stunAddress = s.sipSTUNAddress;
    m_copy.localDomain = s.sipLocalDomain;
    m_copy.userName = s.sipUserName;
    m_copy.password = s.sipPassword;
    m_copy.dtmfDuration = s.sipDTMFDuration;
}

void SetupSip::realize()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    const bool supported = phal != nullptr && phal->supportsSip();
    sendEnable(427, supported);
    if (supported)
        updateScreen(0, false);
}

void SetupSip::sendEnable(uint32_t address, bool state)
{
    m_owner.host().command(makeEnableCommand(address, state));
}

void SetupSip::updateScreen(uint16_t channel, bool pending)
{
    // The values go as entered: a command ends only at its zero byte, so no
    // byte of a typed text can cut the one that shows it.
    const Copy c = copy();
    const bool all = channel == 0;
    if (all || channel == 416)
        m_owner.host().setChannel(416, c.enabled & 0xFF);
    if (all || channel == 418)
        m_owner.setButtonText(418, c.proxyAddress);
    if (all || channel == 419)
        m_owner.setButtonText(419, GfString(std::to_string(c.port).c_str()));
    if (all || channel == 420)
        m_owner.setButtonText(420, c.stunAddress);
    if (all || channel == 421)
        m_owner.setButtonText(421, c.localDomain);
    if (all || channel == 422)
        m_owner.setButtonText(422, c.userName);
    if (all || channel == 423)
        m_owner.setButtonText(423, c.password.empty() ? "(None)" : "******");
    sendEnable(424, pending);
    sendEnable(425, pending);
    sendEnable(428, !pending);
}

void SetupSip::reload()
{
    loadSettings();
    updateScreen(0, false);
}

void SetupSip::checkChannelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    const bool press = state != 0;
    SetupHost& host = m_owner.host();
    const Copy c = copy();
    switch (channel) {
    case 416:
        if (press) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_copy.enabled = m_copy.enabled <= 1 ? static_cast<uint16_t>(1 - m_copy.enabled) : 0;
            }
            updateScreen(416, true);
        }
        break;
    case 418:
        if (!press)
            host.showKeyboard(
                m_owner.getKeyboardPopupName(), c.proxyAddress, "SIP Proxy Address", this, CallbackProxyAddress);
        break;
    case 419:
        if (!press)
            host.showKeyboard(m_owner.getKeypadPopupName(), GfString(std::to_string(c.port).c_str()), "SIP Port Number",
                this, CallbackPortNumber);
        break;
    case 420:
        if (!press)
            host.showKeyboard(
                m_owner.getKeyboardPopupName(), c.stunAddress, "SIP STUN Address", this, CallbackSTUNAddress);
        break;
    case 421:
        if (!press)
            host.showKeyboard(
                m_owner.getKeyboardPopupName(), c.localDomain, "SIP Local Domain", this, CallbackLocalDomain);
        break;
    case 422:
        if (!press)
            host.showKeyboard(m_owner.getKeyboardPopupName(), c.userName, "SIP User Name", this, CallbackUserName);
        break;
    case 423:
        if (!press)
            host.showKeyboard(
                m_owner.getPrivateKeyboardPopupName(), c.password, "SIP Password", this, CallbackPassword);
        break;
    // Save, Cancel and the leave buttons act on the press and again on the
    // release: a touch of Save hands the user agent two configuration
    // updates.
    case 424:
        SaveSettings();
        updateScreen(0, false);
        m_owner.saveSettings();
        break;
    case 425:
    case 71:
    case 1071:
        reload();
        break;
    default:
        break;
    }
}

void SetupSip::SaveSettings()
{
    const Copy c = copy();
    ISipUserAgent* agent = m_sip.get();
    if (m_settings->get(&LocalRecord::sipEnabled) != 0 && c.enabled == 0) {
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Diag, "SetupSip::SaveSettings Disconnecting SIP service");
        if (agent)
            agent->Disconnect();
    }
    m_settings->setSipEnabled(c.enabled);
    m_settings->setSipProxyAddress(c.proxyAddress);
    m_settings->setSipPortNumber(c.port);
    m_settings->setSipSTUNAddress(c.stunAddress);
    m_settings->setSipLocalDomain(c.localDomain);
    m_settings->setSipUserName(c.userName);
    m_settings->setSipPassword(c.password);
    m_settings->setSipDTMFDuration(c.dtmfDuration);
    if (agent)
        agent->ConfigUpdate();
}

int SetupSip::edited(GfString Copy::*field, const char* text, uint16_t address)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_copy.*field = text ? text : "";
    }
    updateScreen(address, true);
    return 1;
}

int SetupSip::proxyAddressEntered(const char* text)
{
    return edited(&Copy::proxyAddress, text, 418);
}

int SetupSip::stunAddressEntered(const char* text)
{
    return edited(&Copy::stunAddress, text, 420);
}

int SetupSip::localDomainEntered(const char* text)
{
    return edited(&Copy::localDomain, text, 421);
}

int SetupSip::userNameEntered(const char* text)
{
    return edited(&Copy::userName, text, 422);
}

int SetupSip::passwordEntered(const char* text)
{
    return edited(&Copy::password, text, 423);
}

int SetupSip::portNumberEntered(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const long long port = std::strtoll(text ? text : "", &end, 10);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_copy.port = errno == 0 && port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : c_defaultPort;
    }
    updateScreen(419, true);
    return 1;
}

void SetupSip::CallbackProxyAddress(void* owner, const char* text)
{
    self(owner)->proxyAddressEntered(text);
}

void SetupSip::CallbackPortNumber(void* owner, const char* text)
{
    self(owner)->portNumberEntered(text);
}

void SetupSip::CallbackSTUNAddress(void* owner, const char* text)
{
    self(owner)->stunAddressEntered(text);
}

void SetupSip::CallbackLocalDomain(void* owner, const char* text)
{
    self(owner)->localDomainEntered(text);
}

void SetupSip::CallbackUserName(void* owner, const char* text)
{
    self(owner)->userNameEntered(text);
}

void SetupSip::CallbackPassword(void* owner, const char* text)
{
    self(owner)->passwordEntered(text);
}
