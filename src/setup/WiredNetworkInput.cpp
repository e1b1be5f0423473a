// The wired and USB pages' input: keypads and keyboards for the typed
// values, the cycle and DHCP buttons, and the interface and DNS completions.
#include "setup/WiredNetworkSetup.h"

#include "base/Logger.h"
#include "phal/NetworkInterface.h"
#include "phal/PHAL.h"
#include "settings/LocalInfo.h"
#include "setup/ChannelTable.h"
#include "setup/NetworkPageContext.h"
#include "setup/Setup.h"

#include <cstdlib>
#include <cstring>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// The channels of the wired interface page, their copies on the wireless
// page, and the USB interface.
constexpr uint16_t c_ethernetModeCycle = 39;
constexpr uint16_t c_domainEntry = 40;
constexpr uint16_t c_wiredDhcpToggle = 43;
constexpr uint16_t c_wiredIpEntry = 44;
constexpr uint16_t c_wiredGatewayEntry = 45;
constexpr uint16_t c_wiredSubnetEntry = 46;
constexpr uint16_t c_hostNameEntry = 47;
constexpr uint16_t c_dns1Entry = 48;
constexpr uint16_t c_dns2Entry = 49;
constexpr uint16_t c_wirelessDomainEntry = 250;
constexpr uint16_t c_wirelessHostNameEntry = 257;
constexpr uint16_t c_wirelessDns1Entry = 258;
constexpr uint16_t c_wirelessDns2Entry = 259;
constexpr uint16_t c_usbDhcpToggle = 1043;
constexpr uint16_t c_usbIpEntry = 1044;
constexpr uint16_t c_usbHostNumberEntry = 1047;

} // namespace

// The table's handlers. The keyboard names, the wired and USB interfaces and
// the DNS values are taken once for every event that reaches the table.
struct WiredNetworkSetup::ChannelHandlers {
    struct Input {
        GfString keyboard;
        GfString extended;
        NetworkInterface* wired;
        NetworkInterface* usb;
        DnsConfig dns;
    };
    using Row = ChannelRow<void (*)(WiredNetworkSetup&, const Input&)>;
    static std::span<const Row> rows();

    static void domainEntry(WiredNetworkSetup& page, const Input& in)
    {
        page.m_page.showKeyboard(in.keyboard, in.dns.domain, "Domain", page, &WiredNetworkSetup::callbackDomain);
    }
    static void wiredIpEntry(WiredNetworkSetup& page, const Input& in)
    {
        if (in.wired)
            page.m_page.showKeyboard(in.extended, in.wired->getIpConfig().ipAddress, "Wired IP Address", page,
                &WiredNetworkSetup::callbackDeviceIp);
    }
    static void wiredGatewayEntry(WiredNetworkSetup& page, const Input& in)
    {
        if (in.wired)
            page.m_page.showKeyboard(in.extended, in.wired->getIpConfig().gateway, "Wired Gateway", page,
                &WiredNetworkSetup::callbackWiredGateway);
    }
    static void wiredSubnetEntry(WiredNetworkSetup& page, const Input& in)
    {
        if (in.wired)
            page.m_page.showKeyboard(in.extended, in.wired->getIpConfig().netmask, "Wired Subnet Mask", page,
                &WiredNetworkSetup::callbackWiredSubnet);
    }
    // The host name of the first interface with a name.
    static void hostNameEntry(WiredNetworkSetup& page, const Input& in)
    {
        GfString host;
        if (PHAL* phal = page.m_page.platform()) {
            for (const auto& interface : phal->getNetworkInterfaces()) {
                if (*interface->getName()) {
                    host = interface->getIpConfig().hostname;
                    break;
                }
            }
        }
        page.m_page.showKeyboard(in.keyboard, host, "Host Name", page, &WiredNetworkSetup::callbackHostName);
    }
    static void dns1Entry(WiredNetworkSetup& page, const Input& in)
    {
        page.m_page.showKeyboard(in.extended, in.dns.dns1, "Primary DNS", page, &WiredNetworkSetup::callbackDns1);
    }
    static void dns2Entry(WiredNetworkSetup& page, const Input& in)
    {
        page.m_page.showKeyboard(in.extended, in.dns.dns2, "Secondary DNS", page, &WiredNetworkSetup::callbackDns2);
    }
    static void usbIpEntry(WiredNetworkSetup& page, const Input& in)
    {
        if (in.usb)
            page.m_page.showKeyboard(in.extended, in.usb->getIpConfig().ipAddress, "USB IP Address", page,
                &WiredNetworkSetup::callbackUsbIp);
    }
    // The last number of the USB address.
    static void usbHostNumberEntry(WiredNetworkSetup& page, const Input& in)
    {
        if (!in.usb)
            return;
        const char* dot = std::strrchr(in.usb->getIpConfig().ipAddress, '.');
        GfString host = dot && dot[1] ? GfString(dot + 1) : GfString("2");
        if (!dot || !dot[1])
            log()->Print("SetupNetwork::checkChannelInput Error in parsing USB IP byte. Default to 2");
        page.m_page.showKeyboard(in.extended, host, "Host Number (2-254)", page, &WiredNetworkSetup::callbackUSBIpByte);
    }
    static void ethernetModeCycle(WiredNetworkSetup& page, const Input&)
    {
        page.m_page.localInfo().cycleEthernetMode();
        page.m_page.updateScreen(c_ethernetModeCycle);
    }
    // Only where the platform offers DHCP on the interface is it switched.
    static void wiredDhcpToggle(WiredNetworkSetup& page, const Input& in)
    {
        if (!in.wired)
            return;
        PHAL* phal = page.m_page.platform();
        if (!phal || phal->supportDhcp(in.wired->getName()))
            page.setDeviceDhcp(in.wired, in.wired->getIpConfig().dhcp == 0 ? 1 : 0);
        page.m_page.updateScreen(c_wiredDhcpToggle);
    }
    static void usbDhcpToggle(WiredNetworkSetup& page, const Input&)
    {
        log()->Print("USB/DHCP not supported");
        page.m_page.updateScreen(c_usbDhcpToggle);
    }
};

std::span<const WiredNetworkSetup::ChannelHandlers::Row> WiredNetworkSetup::ChannelHandlers::rows()
{
    using H = ChannelHandlers;
    constexpr ChannelOn press = ChannelOn::Press;
    static constexpr Row table[] = {
        // The wired interface page and its wireless page's copies.
        channelRow(c_ethernetModeCycle, press, &H::ethernetModeCycle),
        channelRow(c_domainEntry, press, &H::domainEntry),
        channelRow(c_wirelessDomainEntry, press, &H::domainEntry),
        channelRow(c_wiredDhcpToggle, press, &H::wiredDhcpToggle),
        channelRow(c_wiredIpEntry, press, &H::wiredIpEntry),
        channelRow(c_wiredGatewayEntry, press, &H::wiredGatewayEntry),
        channelRow(c_wiredSubnetEntry, press, &H::wiredSubnetEntry),
        channelRow(c_hostNameEntry, press, &H::hostNameEntry),
        channelRow(c_wirelessHostNameEntry, press, &H::hostNameEntry),
        channelRow(c_dns1Entry, press, &H::dns1Entry),
        channelRow(c_wirelessDns1Entry, press, &H::dns1Entry),
        channelRow(c_dns2Entry, press, &H::dns2Entry),
        channelRow(c_wirelessDns2Entry, press, &H::dns2Entry),
        channelRow(c_usbDhcpToggle, press, &H::usbDhcpToggle),
        channelRow(c_usbIpEntry, press, &H::usbIpEntry),
        channelRow(c_usbHostNumberEntry, press, &H::usbHostNumberEntry),
    };
    return table;
}

bool WiredNetworkSetup::checkChannelInput(uint16_t channel, int state)
{
    // The interfaces are looked up for every event that reaches the table,
    // as the page's other keys come after it.
    Setup& setup = m_page.setup();
    const ChannelHandlers::Input input { setup.getKeyboardPopupName(), setup.getExtendedKeypadPopupName(),
        m_page.getInterfaceByName(m_page.wiredName()), m_page.getInterfaceByName(m_page.usbName()), dnsConfig() };
    const ChannelHandlers::Row* row = findChannelRow(ChannelHandlers::rows(), channel);
    if (row == nullptr)
        return false;
    if (row->answers(state))
        row->handler(*this, input);
    return true;
}

void WiredNetworkSetup::callbackDeviceIp(const char* text)
{
    log()->Print("callbackDeviceIp --- call Data %s --\n", text ? text : "");
    setDeviceIp(text, m_page.wiredName(), true);
    m_page.updateScreen(44);
}

void WiredNetworkSetup::callbackWiredSubnet(const char* text)
{
    setDeviceSubnet(text, m_page.wiredName());
    m_page.updateScreen(46);
}

void WiredNetworkSetup::callbackWiredGateway(const char* text)
{
    setDeviceGateway(text, m_page.wiredName());
    m_page.updateScreen(45);
}

void WiredNetworkSetup::callbackUsbIp(const char* text)
{
    setDeviceIp(text, m_page.usbName(), false);
    m_page.updateScreen(1044);
}

void WiredNetworkSetup::callbackUSBIpByte(const char* text)
{
    GfString prefix;
    PHAL* phal = m_page.platform();
    if (phal) {
        for (const auto& interface : phal->getNetworkInterfaces()) {
            if (std::strncmp(interface->getName(), "usb0", 4) != 0)
                continue;
            const char* address = interface->getIpConfig().ipAddress;
            if (const char* dot = std::strrchr(address, '.'))
                prefix = GfString(address, static_cast<size_t>(dot - address + 1));
            break;
        }
    }
    if (prefix.empty()) {
        log()->Print("SetupNetwork::checkChannelInput Error in parsing USB IP 3 octets. Default to 172.16.0.");
        prefix = "172.16.0.";
    }
    const long host = text ? std::strtol(text, nullptr, 10) : 0;
    // A negative number stays negative here: it is out of range.
    const long octet = host % 256;
    if (text && octet >= 2 && octet <= 254) {
        prefix += text;
    } else {
        log()->Print("SetupNetwork::callbackUSBIpByte - Invalid range for host octet.  Default to 2");
        prefix += "2";
    }
    setDeviceIp(prefix.c_str(), m_page.usbName(), false);
    m_page.updateScreen(1047);
}

void WiredNetworkSetup::callbackHostName(const char* text)
{
    setDeviceHostName(LocalInfo::sanitizeHostName(text ? text : "").c_str());
    m_page.updateScreen(47);
    m_page.updateScreen(257);
}

void WiredNetworkSetup::callbackDomain(const char* text)
{
    setDeviceDomain(text);
    m_page.updateScreen(40);
    m_page.updateScreen(250);
}

void WiredNetworkSetup::callbackDns1(const char* text)
{
    setDeviceDns1(text);
    m_page.updateScreen(48);
    m_page.updateScreen(258);
}

void WiredNetworkSetup::callbackDns2(const char* text)
{
    setDeviceDns2(text);
    m_page.updateScreen(49);
    m_page.updateScreen(259);
}
