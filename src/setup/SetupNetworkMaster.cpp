// The master connection on the network page: how the panel reaches its
// master (type, mode, address, port, system), the credentials and the
// device's number and names, shown from the settings and the live link, and
// the completions that change them.
#include "setup/SetupNetwork.h"

#include "base/Base64.h"
#include "base/Logger.h"
#include "phal/PHAL.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupMasterLink.h"
#include "setup/SetupPageManager.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr const char* c_connectionModeName[] = { "None", "Auto", "URL", "Listen" };
constexpr const char* c_connectionTypeName[] = { "None", "Trelnet", "Ethernet", "USB", "Mesh" };
constexpr uint16_t c_ethernetType = 2;
// Characters a device name may not hold: they would change the meaning of the
// names it is copied into (web and discovery names, commands, markup).
constexpr const char* c_deviceNameRemoved = "\"`=[]\\;,/~!@#$%^&*+{}|<>?\n";
// The discovery (RQT) name, shown where its entry key is.
constexpr uint32_t c_rqtNameText = 199;

GfString decimal(unsigned long value)
{
    return GfString(std::to_string(value).c_str());
}

bool isUrlMode(uint16_t mode)
{
    return mode == 2 || mode == 4;
}

uint16_t number16(const char* text)
{
    return text ? static_cast<uint16_t>(std::strtoul(text, nullptr, 10)) : 0;
}

} // namespace

void SetupNetwork::saveSettings()
{
    m_localInfo->updateLocalFile();
}

void SetupNetwork::reportRfbServerState()
{
    PHAL* phal = platform();
    const uint16_t web = m_localInfo->get(&LocalRecord::webEnable);
    if (phal && phal->reportsRfbServerState() && web != 0)
        m_link->setRfbServerState(web);
}

void SetupNetwork::sendConnectionTypeLevel(const GfString& name)
{
    uint8_t value = 0;
    if (name == "Ethernet")
        value = 1;
    else if (name == "Wireless" || name == "Mesh")
        value = 2;
    else if (name == "USB")
        value = 3;
    m_host.sendLevel(358, value);
}

void SetupNetwork::getConnectionTypeName(GfString& name)
{
    if (m_link->hasManager()) {
        name = m_link->currentTransportName();
        return;
    }
    const uint16_t type = m_localInfo->get(&LocalRecord::deviceTrelnet);
    if (type >= 5)
        name = "None";
    else if (type == c_ethernetType && *wiredName() == '\0')
        name = "Wireless";
    else
        name = c_connectionTypeName[type];
}

void SetupNetwork::updateMasterConnection(int channel)
{
    log()->Log(LogCat::Network, LogLevel::Diag, "updateMasterConnection for channel %d", channel);
    bool number = false, system = false, status = false, mode = false, address = false, masterSystem = false,
         port = false, user = false, password = false, name = false;
    switch (channel) {
    case 0:
    case 42:
    case 141:
    case 142:
        number = system = status = mode = address = masterSystem = port = user = password = name = true;
        break;
    case 41:
        number = name = true;
        break;
    case 143:
        masterSystem = true;
        break;
    case 144:
        port = true;
        break;
    case 145:
        user = true;
        break;
    case 146:
        password = true;
        break;
    case 147:
        name = true;
        break;
    case 358:
        status = true;
        break;
    default:
        return;
    }

    if (number) {
        uint16_t device = m_localInfo->get(&LocalRecord::deviceNumber);
        if (device == 0)
            device = m_link->getDeviceNumber();
        setControlText(111, decimal(device));
    }
    if (system)
        setControlText(127, decimal(m_link->getSystemNumber()));
    if (status) {
        GfString typeName;
        if (m_link->hasManager()) {
            typeName = m_link->currentTransportName();
        } else {
            PHAL* phal = platform();
            if (phal && !phal->isDeviceTrelnetValid(m_localInfo->get(&LocalRecord::deviceTrelnet)))
                m_localInfo->nextValidDeviceTrelnet();
            getConnectionTypeName(typeName);
        }
        sendConnectionTypeLevel(typeName);
        SetupPageManager* notify = m_setup.getSetupPage(SetupPageId::Notify);
        const bool online = notify && notify->isMasterConnected();
        setControlText(27, GfString(online ? "Connected via " : "Attempting via ") + typeName);
        enableControl(27);
        setControlText(112, typeName);
    }
    const LocalRecord record = m_localInfo->snapshot();
    const bool ethernet = record.deviceTrelnet == c_ethernetType;
    const bool url = isUrlMode(record.masterMode);
    if (mode) {
        setControlText(121, record.masterMode < 4 ? c_connectionModeName[record.masterMode] : "");
        command(makeEnableCommand(121, ethernet));
    }
    if (address) {
        const GfString ip = url ? record.masterIp : m_link->masterIp();
        log()->Print("SetupNetwork::updateMasterConnection(chanMasterIp) %i %s", record.masterMode, ip.c_str());
        setControlText(122, ip);
        command(makeEnableCommand(122, ethernet && url));
    }
    if (masterSystem) {
        const bool auto_ = ethernet && record.masterMode == 1;
        setControlText(123, decimal(auto_ ? record.masterSystem : 0));
        command(makeEnableCommand(123, auto_));
    }
    if (port) {
        setControlText(124, decimal(record.masterPort));
        command(makeEnableCommand(124, ethernet && url));
    }
    if (user) {
        setControlText(125, record.masterUser.empty() ? GfString() : base64Decode(record.masterUser));
        command(makeEnableCommand(125, ethernet));
    }
    if (password) {
        setControlText(126, record.masterPassword.empty() ? "" : "*****");
        command(makeEnableCommand(126, ethernet));
    }
    if (name) {
        const GfString stored = m_localInfo->getDeviceUnifiedName();
        const GfString cleaned = LocalInfo::removeChars(stored, c_deviceNameRemoved);
        if (cleaned.size() < stored.size())
            m_localInfo->setDeviceUnifiedName(cleaned);
        setControlText(128, cleaned);
        command(makeEnableCommand(128, ethernet));
        const GfString current = m_localInfo->getDeviceUnifiedName();
        if (m_localInfo->get(&LocalRecord::deviceNameSync) != 0 && current != m_localInfo->snapshot().webName) {
            m_localInfo->setWebName(current);
            reportRfbServerState();
            m_localInfo->setRqtDeviceName(current);
            saveSettings();
        }
        // The discovery name beside it on the names page, where its entry
        // (channel 199) refreshes the whole page.
        setControlText(c_rqtNameText, m_localInfo->snapshot().rqtDeviceName);
    }
}

void SetupNetwork::applyDefaultDeviceName()
{
    const GfString name = m_localInfo->getDeviceUnifiedName();
    setDeviceHostName(LocalInfo::sanitizeHostName(name).c_str());
    m_localInfo->setWebName(name);
    reportRfbServerState();
    m_localInfo->setRqtDeviceName(name);
    saveSettings();
}

void SetupNetwork::initDeviceName()
{
    if (m_localInfo->get(&LocalRecord::deviceNameSync) != 0)
        applyDefaultDeviceName();
    updateScreen(0);
    PHAL* phal = platform();
    command(makeShowCommand(1131, phal && phal->supportsZigbee()));
    updateScreen(661);
}

void SetupNetwork::callbackDeviceNumber(const char* text)
{
    if (!text)
        return;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || value > c_maxDeviceNumber) {
        log()->Print("callbackDeviceNumber ignoring invalid DN:%i", static_cast<int>(value));
        return;
    }
    log()->Print("callbackDeviceNumber DN:%i", static_cast<int>(value));
    m_localInfo->setDeviceNumber(static_cast<uint16_t>(value), false);
    saveSettings();
    m_link->setDeviceNumber(static_cast<uint16_t>(value));
    updateScreen(41);
}

void SetupNetwork::callbackDeviceName(const char* text)
{
    m_localInfo->setDeviceUnifiedName(text ? text : "");
    saveSettings();
    if (m_localInfo->get(&LocalRecord::deviceNameSync) != 0) {
        applyDefaultDeviceName();
        loadNetworkSettings();
    }
    updateScreen(0);
    log()->Print("SetupNetwork:: resetting master connection...");
    reportRfbServerState();
}

void SetupNetwork::callbackRqtName(const char* text)
{
    m_localInfo->setRqtDeviceName(text ? text : "");
    saveSettings();
    updateScreen(0);
}

void SetupNetwork::callbackMasterIp(const char* text)
{
    storeMasterIp(text);
}

bool SetupNetwork::storeMasterIp(const char* text)
{
    // The link connects to this name or address: nothing else is stored.
    const GfString stripped = stripIp(text);
    GfString value = canonicalIp(stripped.c_str());
    if (value.empty() && !stripped.empty()) {
        if (!isHostName(stripped.c_str())) {
            log()->Log(LogCat::Network, LogLevel::Warn,
                "SetupNetwork::callbackMasterIp refused master address: not an address or host name");
            updateScreen(142);
            return false;
        }
        value = stripped;
    }
    m_localInfo->setMasterIp(value);
    updateScreen(142);
    return true;
}

void SetupNetwork::callbackMasterSystem(const char* text)
{
    m_localInfo->setMasterSystem(number16(text));
    updateScreen(143);
}

void SetupNetwork::callbackMasterPort(const char* text)
{
    m_localInfo->setMasterPort(number16(text));
    updateScreen(144);
}

void SetupNetwork::callbackMasterUser(const char* text)
{
    m_localInfo->setMasterUser(text ? base64Encode(text) : GfString());
    updateScreen(145);
}

void SetupNetwork::callbackMasterPassword(const char* text)
{
    m_localInfo->setMasterPassword(text ? base64Encode(text) : GfString());
    updateScreen(146);
}
