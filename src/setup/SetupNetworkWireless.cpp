// The wireless interface of the network page: its record (what the
// interface file holds), the apply that writes the file and the interface's
// addressing and restarts it, its page fields and their entries.
#include "setup/SetupNetwork.h"

#include "base/Logger.h"
#include "core/App.h"
#include "core/ISipUserAgent.h"
#include "kv/net/QELWirelessNetworkFiles.h"
#include "kv/net/kvIpConfig.h"
#include "kv/net/kvMacAddress.h"
#include "phal/NetworkInterface.h"
#include "phal/PHAL.h"
#include "settings/LocalInfo.h"
#include "setup/ChannelTable.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Logging goes through the one process-wide logger; the helper only shortens the calls below.
Logger* log()
{
    return Logger::Instance();
}

// The channels of the wireless interface page and its WEP keys.
constexpr uint16_t c_wirelessDhcpToggle = 253;
constexpr uint16_t c_wirelessIpEntry = 254;
constexpr uint16_t c_wirelessGatewayEntry = 255;
constexpr uint16_t c_wirelessSubnetEntry = 256;
constexpr uint16_t c_roamingCycle = 661;
constexpr uint16_t c_wepTransmitKeyCycle = 673;
constexpr uint16_t c_wepAuthenticationToggle = 679;

// Indexed directly by the stored roamingSelect value, 0 to 2, so the order of the names is part of
// the setting's meaning. updateWirelessConnection checks the range before it reads here.
constexpr const char* c_roamingName[] = { "Disabled", "Enabled for 802.11b/g (1,6,11)", "Enabled for 802.11a" };

// Always leaves a terminated string: null text becomes empty, and text too long for the field is
// cut at size - 1 characters.
void copyText(char* out, size_t size, const char* text)
{
    std::snprintf(out, size, "%s", text ? text : "");
}

} // namespace

// Puts a colon between each pair of characters, so "0102030405" becomes "01:02:03:04:05" and an
// odd length such as "abc" becomes "ab:c". Text that already holds a colon comes back unchanged,
// so formatting twice does no harm.
std::string SetupNetwork::formatWepKey(const std::string& text)
{
    if (text.empty() || text.find(':') != std::string::npos)
        return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The test on i >= 2 keeps a colon from being put before the first pair; the separator
        // goes in ahead of characters 2, 4, 6 and so on.
        if (i >= 2 && i % 2 == 0)
            out += ':';
        out += text[i];
    }
    return out;
}

// Changes only the record in memory. The dirty mark is what makes the next
// updateWirelessEthSettings write the record out. Takes m_mutex itself.
void SetupNetwork::setWepSharedAuth(bool shared)
{
    Lock lock(m_mutex);
    m_wirelessConfig.authRestricted = shared ? 1 : 0;
    m_wirelessDirty = true;
}

void SetupNetwork::setWepEnabled(bool enabled)
{
    Lock lock(m_mutex);
    m_wirelessConfig.wepEnabled = enabled ? 1 : 0;
    m_wirelessDirty = true;
}

// The record has four key slots, so an index outside 0 to 3 is dropped and the earlier choice
// stays.
void SetupNetwork::setWepKeyIndex(int index)
{
    if (index < 0 || index > 3)
        return;
    Lock lock(m_mutex);
    m_wirelessConfig.defaultKey = index;
}

// Fills the record from the security settings, which stay the source: SSID, mode, authentication,
// key index and the four keys. Without a security object the record keeps what it had.
void SetupNetwork::buildWirelessConfig()
{
    if (!m_wirelessSecurity)
        return;
    WirelessSecurity& security = *m_wirelessSecurity;
    Lock lock(m_mutex);
    copyText(m_wirelessConfig.essid, sizeof m_wirelessConfig.essid, security.getSsid().c_str());
    // The three flags are narrowed to 0 or 1 here: WEP counts as enabled only in StaticWep mode,
    // and any authentication value other than 0 counts as restricted.
    m_wirelessConfig.wepEnabled = security.getMode() == WirelessSecurity::StaticWep ? 1 : 0;
    m_wirelessConfig.authRestricted = security.getAuthAlg() != 0 ? 1 : 0;
    m_wirelessConfig.defaultKey = security.getWepKeyIndex();
    // Keys are held in the record with colons, the same form the page shows, so
    // updateWirelessConnection can draw them without formatting them again.
    for (int i = 0; i < 4; ++i)
        copyText(m_wirelessConfig.wepKeys[i], sizeof m_wirelessConfig.wepKeys[i],
            formatWepKey(security.getWepKey(i).c_str()).c_str());
}

// Returns a copy made under the lock, so the caller can read it at leisure while another thread
// changes the record.
SetupNetwork::WirelessConfig SetupNetwork::wirelessConfig()
{
    Lock lock(m_mutex);
    return m_wirelessConfig;
}

// The record as it stood when updateWirelessEthSettings last took it up, as against
// wirelessConfig, which also holds later edits.
SetupNetwork::WirelessConfig SetupNetwork::appliedWirelessConfig()
{
    Lock lock(m_mutex);
    return m_appliedWirelessConfig;
}

// False also when there is no wireless interface at all, so false does not prove a static address.
bool SetupNetwork::isWirelessDhcp()
{
    Lock lock(m_mutex);
    return m_wirelessInterface && m_wirelessInterface->getIpConfig().dhcp == 1;
}

void SetupNetwork::showWirelessWriteError()
{
    command(makeShowCommand(240, true));
    m_setup.showWarningMessage(5, 0, true, "__protected");
}

// Applies pending changes in two independent parts, the IP settings and the wireless options, and
// restarts the interface once at the end if either part was written. The lock is held throughout,
// so no setter can alter the record halfway through the write. Without a platform or a wireless
// interface nothing happens and the dirty marks stay.
void SetupNetwork::updateWirelessEthSettings()
{
    PHAL* phal = platform();
    NetworkInterface* interface = phal ? getInterfaceByName(phal->getWirelessInterfaceName()) : nullptr;
    if (!interface)
        return;
    Lock lock(m_mutex);
    bool changed = false;
    // Presence is tested first, so takeDirty is not called for an absent interface.
    if (interface->isPresent() && takeDirty(*interface)) {
        // A registration over the old address would hang on: the user agent
        // registers again once the link is back.
        App* app = App::getInstance();
        ISipUserAgent* sip = app ? app->getSipUserAgent() : nullptr;
        if (sip && sip->GetRegistrationState() == 1) {
            log()->Log(LogCat::Network, LogLevel::Diag, "Disconnecting from SIP/GW due to network change");
            sip->Disconnect();
        }
        // A copy is handed to kvIpConfigSet, which gets a pointer to it; the interface's own
        // configuration is not exposed to the call.
        IpConfig config = interface->getIpConfig();
        // Zero means success. A failure is only logged, and does not keep the wireless options
        // below from being tried.
        if (kvIpConfigSet(&config, interface->getName(), interface->getFiles()) != 0) {
            log()->Log(LogCat::Network, LogLevel::Warn, "%s Error setting IP information for %s",
                "updateWirelessEthSettings", interface->getName());
        } else {
            log()->Log(LogCat::Network, LogLevel::Diag, "%s Updated IP information for %s", "updateWirelessEthSettings",
                interface->getName());
            changed = true;
        }
    }
    if (m_wirelessDirty) {
        m_appliedWirelessConfig = m_wirelessConfig;
        const QELWirelessNetworkFiles files(interface->getName());
        if (m_wirelessSecurity)
            m_wirelessConfig.securityMode = m_wirelessSecurity->getMode();
        // The mode is taken from the security object just before the write, since
        // buildWirelessConfig does not copy it into the record.
        if (kvSetWirelessOpts(&m_wirelessConfig, interface->getName(), &files) == 0) {
            // The three error channels are cleared only after an earlier failure, on the first
            // write that works again; an ordinary success leaves them alone.
            if (m_wifiWriteError) {
                for (uint16_t channel : { 403, 402, 400 })
                    m_host.setChannel(channel, 0);
                m_wifiWriteError = false;
            }
            log()->Log(LogCat::Network, LogLevel::Diag, "Updated WiFi information for %s", interface->getName());
            // The backup is made only after a successful write, so a failed one does not replace
            // the backup files.
            kvNetworkFileBackup(&files);
            changed = true;
        } else {
            log()->Log(LogCat::Network, LogLevel::Warn, "Error setting WiFi information for %s", interface->getName());
            m_wifiWriteError = true;
            showWirelessWriteError();
        }
        ::sync();
    }
    // A failed write alone leaves the interface running as it was. When both parts changed, this
    // single restart covers them.
    if (changed) {
        kvIfRestart(interface->getName());
        // Both counters go to -1 together with the restart, and the wireless bit is added to the
        // mask without disturbing bits already set for other transports.
        m_restartInterfaceCounter = -1;
        m_downInterfaceCounter = -1;
        m_transportRestartMask |= SetupMasterLink::c_wirelessTransport;
    }
}

// Redraws the fields that belong to one channel, or the whole page for channel 0. Returns 0 when
// the MAC address can't be read, before anything is drawn, and 1 otherwise. The MAC text is drawn
// on every call, whatever the channel.
int SetupNetwork::updateWirelessConnection(int channel, NetworkInterface& interface)
{
    unsigned char mac[6];
    if (kvMacAddressGet(mac, interface.getName()) != 0) {
        log()->Log(LogCat::Network, LogLevel::Warn, "%s: Error retrieving MAC information for %s: %s",
            "updateWirelessConnection", interface.getName(), std::strerror(errno));
        return 0;
    }
    // Six pairs of digits, five colons and the terminator make exactly 18 characters.
    char macText[18];
    std::snprintf(
        macText, sizeof macText, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    setControlText(220, macText);
    // Taken after the MAC address has been read, so that call does not hold up other users of the
    // record. From here on the addresses, DNS and WEP values are read under one lock.
    Lock lock(m_mutex);
    const IpConfig& config = interface.getIpConfig();
    const bool locked = config.dhcp == 1;
    // The DHCP button (253) redraws every field that DHCP locks.
    auto field = [&](uint32_t address, int own, const char* text, bool dhcpField) {
        // Channel 254 redraws only the field whose own channel is 254, channel 0 redraws them all,
        // and channel 253 redraws the DHCP fields because their enabled state changes with the
        // button.
        if (channel != 0 && channel != own && !(dhcpField && channel == 253))
            return;
        setControlText(address, text);
        if (dhcpField)
            command(makeEnableCommand(address, !locked));
    };
    if (channel == 0 || channel == 253) {
        PHAL* phal = platform();
        // Without a platform DHCP is taken as offered, so the button stays enabled and shows the
        // mode in the configuration. If DHCP is not offered, the button is disabled and reads
        // "Static" even when dhcp is 1.
        const bool dhcpOffered = !phal || phal->supportDhcp(interface.getName());
        if (!dhcpOffered)
            disableControl(213);
        setControlText(213, dhcpOffered && locked ? "DHCP" : "Static");
    }
    field(214, 254, config.ipAddress, true);
    field(216, 256, config.netmask, true);
    field(215, 255, config.gateway, true);
    if (channel == 0 || channel == 257) {
        // The host name can be edited only while deviceNameSync is 0; unlike the address fields,
        // it does not depend on DHCP.
        command(makeEnableCommand(217, m_localInfo->get(&LocalRecord::deviceNameSync) == 0));
        setControlText(217, config.hostname);
    }
    // The count decides what is shown, not the stored text: with a count of 1 the second server is
    // drawn blank, even if dns2 still holds something.
    field(218, 258, m_dnsConfig.count > 0 ? m_dnsConfig.dns1 : "", true);
    field(219, 259, m_dnsConfig.count > 1 ? m_dnsConfig.dns2 : "", true);
    field(210, 250, m_dnsConfig.domain, true);
    if (channel == 0 || channel == 270)
        setControlText(270, m_wirelessConfig.essid);
    // Drawn only for its own channel, not in the full redraw with channel 0. A stored value of 3
    // or more shows the first name, "Disabled", instead of reading past the table.
    if (channel == 661) {
        const uint16_t roaming = m_localInfo->get(&LocalRecord::roamingSelect);
        setControlText(661, c_roamingName[roaming < 3 ? roaming : 0]);
        m_roamModeChanged = true;
    }
    // An index outside 0 to 3 falls back to the first key, which keeps the array access below in
    // range.
    const int key
        = m_wirelessConfig.defaultKey >= 0 && m_wirelessConfig.defaultKey <= 3 ? m_wirelessConfig.defaultKey : 0;
    // The key text follows the selected slot: with key 2 selected, channel 274 redraws it, while
    // 272, 273 and 275 do not.
    if (channel == 0 || channel == 276 || channel == 278 || channel == 272 + key)
        setControlText(278, m_wirelessConfig.wepKeys[key]);
    return 1;
}

// The wireless interface page's channels; each acts on its press. The
// platform, the wireless interface and the keypad's name are taken once a
// press.
struct SetupNetwork::WirelessHandlers {
    // wireless is looked up through phal, so a non-null wireless implies a non-null phal, but not
    // the reverse. Handlers that use phal alone must test it.
    struct Input {
        uint16_t channel;
        PHAL* phal;
        NetworkInterface* wireless;
        GfString extended;
    };
    using Row = ChannelRow<void (*)(SetupNetwork&, const Input&)>;
    static std::span<const Row> rows();

    // Only where the platform offers DHCP on the interface is it switched.
    static void dhcpToggle(SetupNetwork& page, const Input& in)
    {
        if (!in.wireless)
            return;
        // A dhcp value of 0 becomes 1 and any other value becomes 0. The redraw below runs even
        // when nothing was switched, so the button shows the real state again.
        if (in.phal->supportDhcp(in.wireless->getName()))
            page.setDeviceDhcp(in.wireless, in.wireless->getIpConfig().dhcp == 0 ? 1 : 0);
        page.updateScreen(c_wirelessDhcpToggle);
    }
    static void ipEntry(SetupNetwork& page, const Input& in)
    {
        // An absent interface still opens the keyboard, with an empty starting text; the typed
        // value arrives in callbackWirelessIp.
        page.showKeyboard(in.extended,
            in.wireless && in.wireless->isPresent() ? in.wireless->getIpConfig().ipAddress : "", "IP Address",
            &SetupNetwork::callbackWirelessIp);
    }
    // A gateway needs the interface it is the gateway of.
    static void gatewayEntry(SetupNetwork& page, const Input& in)
    {
        if (!in.wireless) {
            log()->Print("%s:%d Interface does not exist!", "checkChannelInput", __LINE__);
            log()->Log(LogCat::Network, LogLevel::Error, "Interface for gateway does not exist!");
            return;
        }
        page.showKeyboard(in.extended, in.wireless->getIpConfig().gateway, "Wireless Gateway",
            &SetupNetwork::callbackWirelessGateway);
    }
    static void subnetEntry(SetupNetwork& page, const Input& in)
    {
        page.showKeyboard(in.extended,
            in.wireless && in.wireless->isPresent() ? in.wireless->getIpConfig().netmask : "", "Subnet Mask",
            &SetupNetwork::callbackWirelessSubnet);
    }
    static void roamingCycle(SetupNetwork& page, const Input&)
    {
        page.m_localInfo->cycleRoamingSelect();
        page.m_roamModeChanged = true;
        log()->Print(">>>> roamSelect: %d", page.m_localInfo->get(&LocalRecord::roamingSelect));
        page.updateScreen(c_roamingCycle);
    }
    // The next of the four keys, shown, with the length its text has.
    static void wepTransmitKeyCycle(SetupNetwork& page, const Input&)
    {
        WirelessSecurity* security = page.m_wirelessSecurity.get();
        if (!security)
            return;
        // The index runs 0, 1, 2, 3 and back to 0; a value above 3 also goes to 0.
        const int next = security->getWepKeyIndex() >= 3 ? 0 : security->getWepKeyIndex() + 1;
        security->setWepKeyIndex(next);
        const std::string key = security->getWepKey(next).c_str();
        page.setControlText(678, formatWepKey(key).c_str());
        // The length is judged on the key as stored, before colons are added: ten characters give
        // 0 and any other size gives 1. The formatted text of such a key would be 14 characters
        // long.
        security->setWepKeyLength(key.size() == 10 ? 0 : 1);
        page.setWepKeyIndex(next);
    }
    // Shared-key authentication only where the platform offers it.
    static void wepAuthenticationToggle(SetupNetwork& page, const Input& in)
    {
        WirelessSecurity* security = page.m_wirelessSecurity.get();
        if (!security)
            return;
        // Off goes to on only with platform support. In the other cases the press ends with shared
        // authentication off in the page's record, so without support a press at 0 stays at 0.
        if (security->getAuthAlg() == 0 && in.phal && in.phal->supportsSharedWEP()) {
            security->setAuthAlg(1);
            page.setWepSharedAuth(true);
        } else {
            if (security->getAuthAlg() == 1)
                security->setAuthAlg(0);
            page.setWepSharedAuth(false);
        }
    }
};

// The table is static, so the returned span stays valid after the call. A new channel needs a
// handler and a row here; checkWirelessInput finds it without further change.
std::span<const SetupNetwork::WirelessHandlers::Row> SetupNetwork::WirelessHandlers::rows()
{
    using H = WirelessHandlers;
    constexpr ChannelOn press = ChannelOn::Press;
    static constexpr Row table[] = {
        channelRow(c_wirelessDhcpToggle, press, &H::dhcpToggle),
        channelRow(c_wirelessIpEntry, press, &H::ipEntry),
        channelRow(c_wirelessGatewayEntry, press, &H::gatewayEntry),
        channelRow(c_wirelessSubnetEntry, press, &H::subnetEntry),
        channelRow(c_roamingCycle, press, &H::roamingCycle),
        channelRow(c_wepTransmitKeyCycle, press, &H::wepTransmitKeyCycle),
        channelRow(c_wepAuthenticationToggle, press, &H::wepAuthenticationToggle),
    };
    return table;
}

// The result says whether the channel belongs to this page, not whether something was done: a
// release on a known channel returns true without running its handler.
bool SetupNetwork::checkWirelessInput(uint16_t channel, bool press)
{
    const WirelessHandlers::Row* row = findChannelRow(WirelessHandlers::rows(), channel);
    if (row == nullptr)
        return false;
    if (!row->answers(press ? 1 : 0))
        return true;
    // The lookups come after the row checks, so foreign channels and releases cost no platform
    // call.
    PHAL* phal = platform();
    NetworkInterface* wireless = phal ? getInterfaceByName(phal->getWirelessInterfaceName()) : nullptr;
    row->handler(*this, WirelessHandlers::Input { channel, phal, wireless, m_setup.getExtendedKeypadPopupName() });
    return true;
}

// Takes the keyboard's text for the entry opened by ipEntry. Null text or a missing platform
// changes nothing; otherwise the address is stored first, so the redraw of channel 254 shows the
// new value.
void SetupNetwork::callbackWirelessIp(const char* text)
{
    PHAL* phal = platform();
    if (!text || !phal)
        return;
    setDeviceIp(text, phal->getWirelessInterfaceName(), true);
    updateScreen(254);
}

void SetupNetwork::callbackWirelessGateway(const char* text)
{
    PHAL* phal = platform();
    if (!text || !phal)
        return;
    setDeviceGateway(text, phal->getWirelessInterfaceName());
    updateScreen(255);
}

void SetupNetwork::callbackWirelessSubnet(const char* text)
{
    PHAL* phal = platform();
    if (!text || !phal)
        return;
    setDeviceSubnet(text, phal->getWirelessInterfaceName());
    updateScreen(256);
}
