// The master connection on the network page: how the panel reaches its
// master (type, mode, address, port, system), the credentials and the
// device's number and names, shown from the settings and the live link, and
// the completions that change them.
#include "setup/MasterConnectionSetup.h"

#include "base/Base64.h"
#include "base/Logger.h"
#include "phal/PHAL.h"
#include "settings/LocalInfo.h"
#include "setup/NetworkPageContext.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupMasterLink.h"
#include "setup/SetupPageManager.h"
#include "setup/WiredNetworkSetup.h"
#include "vorp/MasterScan.h"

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

MasterConnectionSetup::MasterConnectionSetup(
    NetworkPageContext& page, WiredNetworkSetup& addressing, std::unique_ptr<SetupMasterLink> link)
    : m_page(page)
    , m_addressing(addressing)
    , m_link(std::move(link))
{
}

MasterConnectionSetup::~MasterConnectionSetup() = default;

void MasterConnectionSetup::realize()
{
    {
        NetworkPageContext::Lock lock(m_page.mutex());
        m_linkMaster = MasterConnection::of(m_page.localInfo().snapshot());
    }
    initDeviceName();
}

void MasterConnectionSetup::refreshMasterTransports()
{
    if (!m_link->hasManager())
        return;
    const MasterConnection now = MasterConnection::of(m_page.localInfo().snapshot());
    {
        NetworkPageContext::Lock lock(m_page.mutex());
        if (m_linkMaster == now) {
            log()->Log(LogCat::Network, LogLevel::Diag,
                "SetupNetwork::refreshMasterTransports master connection unchanged: the link keeps it");
            return;
        }
        m_linkMaster = now;
    }
    m_link->updateTransportSettings(SetupMasterLink::c_wiredTransport | SetupMasterLink::c_wirelessTransport);
}

void MasterConnectionSetup::updateMasterCredentials()
{
    const LocalRecord record = m_page.localInfo().snapshot();
    const GfString user = record.masterUser.empty() ? GfString() : base64Decode(record.masterUser);
    const GfString password = record.masterPassword.empty() ? GfString() : base64Decode(record.masterPassword);
    m_link->setUserPassword(user.c_str(), password.c_str());
}

void MasterConnectionSetup::saveSettings()
{
    m_page.localInfo().updateLocalFile();
}

void MasterConnectionSetup::reportRfbServerState()
{
    PHAL* phal = m_page.platform();
    const uint16_t web = m_page.localInfo().get(&LocalRecord::webEnable);
    if (phal && phal->reportsRfbServerState() && web != 0)
        m_link->setRfbServerState(web);
}

void MasterConnectionSetup::sendConnectionTypeLevel(const GfString& name)
{
    uint8_t value = 0;
    if (name == "Ethernet")
        value = 1;
    else if (name == "Wireless" || name == "Mesh")
        value = 2;
    else if (name == "USB")
        value = 3;
    m_page.host().sendLevel(358, value);
}

void MasterConnectionSetup::getConnectionTypeName(GfString& name)
{
    if (m_link->hasManager()) {
        name = m_link->currentTransportName();
        return;
    }
    const uint16_t type = m_page.localInfo().get(&LocalRecord::deviceTrelnet);
    if (type >= 5)
        name = "None";
    else if (type == c_ethernetType && *m_page.wiredName() == '\0')
        name = "Wireless";
    else
        name = c_connectionTypeName[type];
}

void MasterConnectionSetup::updateMasterConnection(int channel)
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
        uint16_t device = m_page.localInfo().get(&LocalRecord::deviceNumber);
        if (device == 0)
            device = m_link->getDeviceNumber();
        m_page.setControlText(111, decimal(device));
    }
    if (system)
        m_page.setControlText(127, decimal(m_link->getSystemNumber()));
    if (status) {
        GfString typeName;
        if (m_link->hasManager()) {
            typeName = m_link->currentTransportName();
        } else {
            PHAL* phal = m_page.platform();
            if (phal && !phal->isDeviceTrelnetValid(m_page.localInfo().get(&LocalRecord::deviceTrelnet)))
                m_page.localInfo().nextValidDeviceTrelnet();
            getConnectionTypeName(typeName);
        }
        sendConnectionTypeLevel(typeName);
        SetupPageManager* notify = m_page.setup().getSetupPage(SetupPageId::Notify);
        const bool online = notify && notify->isMasterConnected();
        m_page.setControlText(27, GfString(online ? "Connected via " : "Attempting via ") + typeName);
        m_page.enableControl(27);
        m_page.setControlText(112, typeName);
    }
    const LocalRecord record = m_page.localInfo().snapshot();
    const bool ethernet = record.deviceTrelnet == c_ethernetType;
    const bool url = isUrlMode(record.masterMode);
    if (mode) {
        m_page.setControlText(121, record.masterMode < 4 ? c_connectionModeName[record.masterMode] : "");
        m_page.command(makeEnableCommand(121, ethernet));
    }
    if (address) {
        const GfString ip = url ? record.masterIp : m_link->masterIp();
        log()->Print("SetupNetwork::updateMasterConnection(chanMasterIp) %i %s", record.masterMode, ip.c_str());
        m_page.setControlText(122, ip);
        m_page.command(makeEnableCommand(122, ethernet && url));
    }
    if (masterSystem) {
        const bool auto_ = ethernet && record.masterMode == 1;
        m_page.setControlText(123, decimal(auto_ ? record.masterSystem : 0));
        m_page.command(makeEnableCommand(123, auto_));
    }
    if (port) {
        m_page.setControlText(124, decimal(record.masterPort));
        m_page.command(makeEnableCommand(124, ethernet && url));
    }
    if (user) {
        m_page.setControlText(125, record.masterUser.empty() ? GfString() : base64Decode(record.masterUser));
        m_page.command(makeEnableCommand(125, ethernet));
    }
    if (password) {
        m_page.setControlText(126, record.masterPassword.empty() ? "" : "*****");
        m_page.command(makeEnableCommand(126, ethernet));
    }
    if (name) {
        const GfString stored = m_page.localInfo().getDeviceUnifiedName();
        const GfString cleaned = LocalInfo::removeChars(stored, c_deviceNameRemoved);
        if (cleaned.size() < stored.size())
            m_page.localInfo().setDeviceUnifiedName(cleaned);
        m_page.setControlText(128, cleaned);
        m_page.command(makeEnableCommand(128, ethernet));
        const GfString current = m_page.localInfo().getDeviceUnifiedName();
        if (m_page.localInfo().get(&LocalRecord::deviceNameSync) != 0
            && current != m_page.localInfo().snapshot().webName) {
            m_page.localInfo().setWebName(current);
            reportRfbServerState();
            m_page.localInfo().setRqtDeviceName(current);
            saveSettings();
        }
        // The discovery name beside it on the names page, where its entry
        // (channel 199) refreshes the whole page.
        m_page.setControlText(c_rqtNameText, m_page.localInfo().snapshot().rqtDeviceName);
    }
}

void MasterConnectionSetup::applyDefaultDeviceName()
{
    const GfString name = m_page.localInfo().getDeviceUnifiedName();
    m_addressing.setDeviceHostName(LocalInfo::sanitizeHostName(name).c_str());
    m_page.localInfo().setWebName(name);
    reportRfbServerState();
    m_page.localInfo().setRqtDeviceName(name);
    saveSettings();
}

void MasterConnectionSetup::initDeviceName()
{
    if (m_page.localInfo().get(&LocalRecord::deviceNameSync) != 0)
        applyDefaultDeviceName();
    m_page.updateScreen(0);
    PHAL* phal = m_page.platform();
    m_page.command(makeShowCommand(1131, phal && phal->supportsZigbee()));
    m_page.updateScreen(661);
}

void MasterConnectionSetup::callbackDeviceNumber(const char* text)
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
    m_page.localInfo().setDeviceNumber(static_cast<uint16_t>(value), false);
    saveSettings();
    m_link->setDeviceNumber(static_cast<uint16_t>(value));
    m_page.updateScreen(41);
}

void MasterConnectionSetup::callbackDeviceName(const char* text)
{
    m_page.localInfo().setDeviceUnifiedName(text ? text : "");
    saveSettings();
    if (m_page.localInfo().get(&LocalRecord::deviceNameSync) != 0) {
        applyDefaultDeviceName();
        m_page.loadNetworkSettings();
    }
    m_page.updateScreen(0);
    log()->Print("SetupNetwork:: resetting master connection...");
    reportRfbServerState();
}

void MasterConnectionSetup::callbackRqtName(const char* text)
{
    m_page.localInfo().setRqtDeviceName(text ? text : "");
    saveSettings();
    m_page.updateScreen(0);
}

void MasterConnectionSetup::callbackMasterIp(const char* text)
{
    storeMasterIp(text);
}

bool MasterConnectionSetup::storeMasterIp(const char* text)
{
    // The link connects to this name or address: nothing else is stored.
    const GfString stripped = WiredNetworkSetup::stripIp(text);
    GfString value = WiredNetworkSetup::canonicalIp(stripped.c_str());
    if (value.empty() && !stripped.empty()) {
        if (!WiredNetworkSetup::isHostName(stripped.c_str())) {
            log()->Log(LogCat::Network, LogLevel::Warn,
                "SetupNetwork::callbackMasterIp refused master address: not an address or host name");
            m_page.updateScreen(142);
            return false;
        }
        value = stripped;
    }
    m_page.localInfo().setMasterIp(value);
    m_page.updateScreen(142);
    return true;
}

void MasterConnectionSetup::callbackMasterSystem(const char* text)
{
    m_page.localInfo().setMasterSystem(number16(text));
    m_page.updateScreen(143);
}

void MasterConnectionSetup::callbackMasterPort(const char* text)
{
    m_page.localInfo().setMasterPort(number16(text));
    m_page.updateScreen(144);
}

void MasterConnectionSetup::callbackMasterUser(const char* text)
{
    m_page.localInfo().setMasterUser(text ? base64Encode(text) : GfString());
    m_page.updateScreen(145);
}

void MasterConnectionSetup::callbackMasterPassword(const char* text)
{
    m_page.localInfo().setMasterPassword(text ? base64Encode(text) : GfString());
    m_page.updateScreen(146);
}
