// The network page's input: keypads and keyboards for the typed values, the
// cycle buttons, the apply buttons, and the interface completions.
#include "setup/SetupNetwork.h"

#include "base/Base64.h"
#include "base/Logger.h"
#include "phal/NetworkInterface.h"
#include "phal/PHAL.h"
#include "settings/LocalInfo.h"
#include "setup/ChannelTable.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SiteSurvey.h"
#include "vorp/MasterScan.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// The channels of the wired interface, device and master connection pages.
constexpr uint16_t c_ethernetModeCycle = 39;
constexpr uint16_t c_domainEntry = 40;
constexpr uint16_t c_deviceNumberEntry = 41;
constexpr uint16_t c_connectionTypeCycle = 42;
constexpr uint16_t c_wiredDhcpToggle = 43;
constexpr uint16_t c_wiredIpEntry = 44;
constexpr uint16_t c_wiredGatewayEntry = 45;
constexpr uint16_t c_wiredSubnetEntry = 46;
constexpr uint16_t c_hostNameEntry = 47;
constexpr uint16_t c_dns1Entry = 48;
constexpr uint16_t c_dns2Entry = 49;
constexpr uint16_t c_apply = 71;
constexpr uint16_t c_masterModeCycle = 141;
constexpr uint16_t c_masterIpEntry = 142;
constexpr uint16_t c_masterSystemEntry = 143;
constexpr uint16_t c_masterPortEntry = 144;
constexpr uint16_t c_masterUserEntry = 145;
constexpr uint16_t c_masterPasswordEntry = 146;
constexpr uint16_t c_deviceNameEntry = 147;
constexpr uint16_t c_rqtNameEntry = 199;
constexpr uint16_t c_wirelessDomainEntry = 250;
constexpr uint16_t c_wirelessHostNameEntry = 257;
constexpr uint16_t c_wirelessDns1Entry = 258;
constexpr uint16_t c_wirelessDns2Entry = 259;
constexpr uint16_t c_pageRefreshFirst = 260;
constexpr uint16_t c_pageRefreshLast = 261;
constexpr uint16_t c_secondaryIdPage = 290;
constexpr uint16_t c_usbDhcpToggle = 1043;
constexpr uint16_t c_usbIpEntry = 1044;
constexpr uint16_t c_usbHostNumberEntry = 1047;
constexpr uint16_t c_setupDone = 1071;

// The site survey page: its button on the network page, ten rows of access
// points, scrolling, the sort and order keys of five columns, and "use".
constexpr uint16_t c_surveyOpen = 739;
constexpr uint16_t c_surveyRowFirst = 740;
constexpr uint16_t c_surveyRowLast = 749;
constexpr uint16_t c_surveyScrollUp = 750;
constexpr uint16_t c_surveyScrollDown = 751;
constexpr uint16_t c_surveyRefresh = 752;
constexpr uint16_t c_sortFirst = 754;
constexpr uint16_t c_sortLast = 758;
constexpr uint16_t c_orderFirst = 759;
constexpr uint16_t c_orderLast = 763;
constexpr uint16_t c_surveyUse = 793;

GfString decimal(unsigned long value)
{
    return GfString(std::to_string(value).c_str());
}

// The completion of the open entry; the keyboard router calls it on the
// event thread with the page manager as owner.
struct PendingEntry {
    static void done(void* owner, const char* text);
};

} // namespace

void SetupNetwork::showKeyboard(
    const GfString& popup, const GfString& initial, const char* prompt, void (SetupNetwork::*completion)(const char*))
{
    m_completion = completion;
    m_host.showKeyboard(popup, initial.c_str(), prompt, this, &PendingEntry::done);
}

void PendingEntry::done(void* owner, const char* text)
{
    static_cast<SetupNetwork*>(owner)->keyboardDone(text);
}

void SetupNetwork::keyboardDone(const char* text)
{
    auto completion = m_completion;
    m_completion = nullptr;
    if (completion)
        (this->*completion)(text);
}

// The wired interface, master connection and device pages' channels. The
// keyboard names, the settings, the wired and USB interfaces and the DNS
// values are taken once for every event that reaches the table.
struct SetupNetwork::ChannelHandlers {
    struct Input {
        ChannelEvent event;
        GfString keyboard;
        GfString keypad;
        GfString extended;
        LocalRecord record;
        NetworkInterface* wired;
        NetworkInterface* usb;
        DnsConfig dns;
    };
    using Row = ChannelRow<void (*)(SetupNetwork&, const Input&)>;
    static std::span<const Row> rows();

    static void domainEntry(SetupNetwork& page, const Input& in)
    {
        page.showKeyboard(in.keyboard, in.dns.domain, "Domain", &SetupNetwork::callbackDomain);
    }
    static void wiredIpEntry(SetupNetwork& page, const Input& in)
    {
        if (in.wired)
            page.showKeyboard(
                in.extended, in.wired->getIpConfig().ipAddress, "Wired IP Address", &SetupNetwork::callbackDeviceIp);
    }
    static void wiredGatewayEntry(SetupNetwork& page, const Input& in)
    {
        if (in.wired)
            page.showKeyboard(
                in.extended, in.wired->getIpConfig().gateway, "Wired Gateway", &SetupNetwork::callbackWiredGateway);
    }
    static void wiredSubnetEntry(SetupNetwork& page, const Input& in)
    {
        if (in.wired)
            page.showKeyboard(
                in.extended, in.wired->getIpConfig().netmask, "Wired Subnet Mask", &SetupNetwork::callbackWiredSubnet);
    }
    // The host name of the first interface with a name.
    static void hostNameEntry(SetupNetwork& page, const Input& in)
    {
        GfString host;
        if (PHAL* phal = page.platform()) {
            for (const auto& interface : phal->getNetworkInterfaces()) {
                if (*interface->getName()) {
                    host = interface->getIpConfig().hostname;
                    break;
                }
            }
        }
        page.showKeyboard(in.keyboard, host, "Host Name", &SetupNetwork::callbackHostName);
    }
    static void dns1Entry(SetupNetwork& page, const Input& in)
    {
        page.showKeyboard(in.extended, in.dns.dns1, "Primary DNS", &SetupNetwork::callbackDns1);
    }
    static void dns2Entry(SetupNetwork& page, const Input& in)
    {
        page.showKeyboard(in.extended, in.dns.dns2, "Secondary DNS", &SetupNetwork::callbackDns2);
    }
    static void masterIpEntry(SetupNetwork& page, const Input& in)
    {
        page.showKeyboard(in.keyboard, in.record.masterIp, "Master IP", &SetupNetwork::callbackMasterIp);
    }
    static void usbIpEntry(SetupNetwork& page, const Input& in)
    {
        if (in.usb)
            page.showKeyboard(
                in.extended, in.usb->getIpConfig().ipAddress, "USB IP Address", &SetupNetwork::callbackUsbIp);
    }
    // The last number of the USB address.
    static void usbHostNumberEntry(SetupNetwork& page, const Input& in)
    {
        if (!in.usb)
            return;
        const char* dot = std::strrchr(in.usb->getIpConfig().ipAddress, '.');
        GfString host = dot && dot[1] ? GfString(dot + 1) : GfString("2");
        if (!dot || !dot[1])
            log()->Print("SetupNetwork::checkChannelInput Error in parsing USB IP byte. Default to 2");
        page.showKeyboard(in.extended, host, "Host Number (2-254)", &SetupNetwork::callbackUSBIpByte);
    }
    static void ethernetModeCycle(SetupNetwork& page, const Input&)
    {
        page.m_localInfo->cycleEthernetMode();
        page.updateScreen(c_ethernetModeCycle);
    }
    static void connectionTypeCycle(SetupNetwork& page, const Input&)
    {
        page.m_localInfo->nextValidDeviceTrelnet();
        page.updateScreen(c_connectionTypeCycle);
    }
    // Only where the platform offers DHCP on the interface is it switched.
    static void wiredDhcpToggle(SetupNetwork& page, const Input& in)
    {
        if (!in.wired)
            return;
        PHAL* phal = page.platform();
        if (!phal || phal->supportDhcp(in.wired->getName()))
            page.setDeviceDhcp(in.wired, in.wired->getIpConfig().dhcp == 0 ? 1 : 0);
        page.updateScreen(c_wiredDhcpToggle);
    }
    static void masterModeCycle(SetupNetwork& page, const Input&)
    {
        page.m_localInfo->cycleMasterMode();
        page.updateScreen(c_masterModeCycle);
    }
    static void pageRefresh(SetupNetwork& page, const Input&) { page.updateScreen(0); }
    static void secondaryIdPage(SetupNetwork& page, const Input&) { page.m_host.flipToPage("__protectedSecondaryID"); }
    static void usbDhcpToggle(SetupNetwork& page, const Input&)
    {
        log()->Print("USB/DHCP not supported");
        page.updateScreen(c_usbDhcpToggle);
    }
    // The survey's and the master list's scanning end before anything is
    // applied.
    static void apply(SetupNetwork& page, const Input&)
    {
        page.m_siteSurvey.reset();
        page.m_masterScan.reset();
        page.loadNetworkSettings();
        page.refreshMasterTransports();
        page.updateMasterCredentials();
    }
    static void deviceNumberEntry(SetupNetwork& page, const Input& in)
    {
        page.showKeyboard(
            in.keypad, decimal(in.record.deviceNumber), "Device Number", &SetupNetwork::callbackDeviceNumber);
    }
    static void masterSystemEntry(SetupNetwork& page, const Input& in)
    {
        page.showKeyboard(
            in.keypad, decimal(in.record.masterSystem), "Master System Number", &SetupNetwork::callbackMasterSystem);
    }
    static void masterPortEntry(SetupNetwork& page, const Input& in)
    {
        page.showKeyboard(
            in.keypad, decimal(in.record.masterPort), "Master Port Number", &SetupNetwork::callbackMasterPort);
    }
    static void masterUserEntry(SetupNetwork& page, const Input& in)
    {
        page.showKeyboard(in.keyboard, in.record.masterUser.empty() ? GfString() : base64Decode(in.record.masterUser),
            "Master User", &SetupNetwork::callbackMasterUser);
    }
    // The password is never shown: the private keyboard, opened empty.
    static void masterPasswordEntry(SetupNetwork& page, const Input&)
    {
        page.showKeyboard(page.m_setup.getPrivateKeyboardPopupName(), GfString(), "Master Password",
            &SetupNetwork::callbackMasterPassword);
    }
    static void deviceNameEntry(SetupNetwork& page, const Input& in)
    {
        page.showKeyboard(
            in.keyboard, page.m_localInfo->getDeviceUnifiedName(), "Device Name", &SetupNetwork::callbackDeviceName);
    }
    static void rqtNameEntry(SetupNetwork& page, const Input& in)
    {
        page.showKeyboard(in.keyboard, in.record.rqtDeviceName, "RQT Name", &SetupNetwork::callbackRqtName);
    }
};

std::span<const SetupNetwork::ChannelHandlers::Row> SetupNetwork::ChannelHandlers::rows()
{
    using H = ChannelHandlers;
    constexpr ChannelOn press = ChannelOn::Press;
    constexpr ChannelOn release = ChannelOn::Release;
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
        channelRows(c_pageRefreshFirst, c_pageRefreshLast, press, &H::pageRefresh),
        channelRow(c_usbDhcpToggle, press, &H::usbDhcpToggle),
        channelRow(c_usbIpEntry, press, &H::usbIpEntry),
        channelRow(c_usbHostNumberEntry, press, &H::usbHostNumberEntry),
        // The device and master connection pages; the numbers and names
        // open on the release.
        channelRow(c_deviceNumberEntry, release, &H::deviceNumberEntry),
        channelRow(c_connectionTypeCycle, press, &H::connectionTypeCycle),
        channelRow(c_masterModeCycle, press, &H::masterModeCycle),
        channelRow(c_masterIpEntry, press, &H::masterIpEntry),
        channelRow(c_masterSystemEntry, release, &H::masterSystemEntry),
        channelRow(c_masterPortEntry, release, &H::masterPortEntry),
        channelRow(c_masterUserEntry, release, &H::masterUserEntry),
        channelRow(c_masterPasswordEntry, release, &H::masterPasswordEntry),
        channelRow(c_deviceNameEntry, release, &H::deviceNameEntry),
        channelRow(c_rqtNameEntry, release, &H::rqtNameEntry),
        channelRow(c_secondaryIdPage, press, &H::secondaryIdPage),
        // Apply, and leaving the setup pages, apply the settings.
        channelRow(c_apply, press, &H::apply),
        channelRow(c_setupDone, press, &H::apply),
    };
    return table;
}

void SetupNetwork::checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source)
{
    log()->Print("SetupNetwork::checkChannelInput port[%d] channel[%d] state[%d]", port, channel, state);
    const bool press = state != 0;
    forwardMeshInput(port, channel, state);
    if (checkSecurityInput(channel, press) || checkSiteSurveyInput(channel, press)
        || checkMasterScanInput(channel, press) || checkWirelessInput(channel, press))
        return;
    const ChannelHandlers::Input input { ChannelEvent { port, channel, state, source }, m_setup.getKeyboardPopupName(),
        m_setup.getKeypadPopupName(), m_setup.getExtendedKeypadPopupName(), m_localInfo->snapshot(),
        getInterfaceByName(wiredName()), getInterfaceByName(usbName()), dnsConfig() };
    const ChannelHandlers::Row* row = findChannelRow(ChannelHandlers::rows(), channel);
    if (row && row->answers(state))
        row->handler(*this, input);
}

void SetupNetwork::callbackDeviceIp(const char* text)
{
    log()->Print("callbackDeviceIp --- call Data %s --\n", text ? text : "");
    setDeviceIp(text, wiredName(), true);
    updateScreen(44);
}

void SetupNetwork::callbackWiredSubnet(const char* text)
{
    setDeviceSubnet(text, wiredName());
    updateScreen(46);
}

void SetupNetwork::callbackWiredGateway(const char* text)
{
    setDeviceGateway(text, wiredName());
    updateScreen(45);
}

void SetupNetwork::callbackUsbIp(const char* text)
{
    setDeviceIp(text, usbName(), false);
    updateScreen(1044);
}

void SetupNetwork::callbackUSBIpByte(const char* text)
{
    GfString prefix;
    PHAL* phal = platform();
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
    setDeviceIp(prefix.c_str(), usbName(), false);
    updateScreen(1047);
}

void SetupNetwork::callbackHostName(const char* text)
{
    setDeviceHostName(LocalInfo::sanitizeHostName(text ? text : "").c_str());
    updateScreen(47);
    updateScreen(257);
}

void SetupNetwork::callbackDomain(const char* text)
{
    setDeviceDomain(text);
    updateScreen(40);
    updateScreen(250);
}

void SetupNetwork::callbackDns1(const char* text)
{
    setDeviceDns1(text);
    updateScreen(48);
    updateScreen(258);
}

void SetupNetwork::callbackDns2(const char* text)
{
    setDeviceDns2(text);
    updateScreen(49);
    updateScreen(259);
}

// The site survey page's channels; each acts on its press, and all but the
// survey's own button only while a survey is open.
struct SetupNetwork::SurveyHandlers {
    using Row = ChannelRow<void (*)(SetupNetwork&, uint16_t channel)>;
    static std::span<const Row> rows();

    // Only a platform with Wi-Fi has access points to survey.
    static void open(SetupNetwork& page, uint16_t)
    {
        if (!page.platform() || !page.platform()->supportsWireless())
            return;
        page.command(makeShowCommand(792, false));
        page.m_host.flipToPage("__siteSurvey");
        page.m_siteSurvey.reset();
        page.m_siteSurvey = std::make_unique<SiteSurvey>(page.m_host);
    }
    static void selectRow(SetupNetwork& page, uint16_t channel)
    {
        if (!page.m_siteSurvey)
            return;
        page.m_siteSurvey->selectAP(channel);
        page.m_siteSurvey->updateScreen();
    }
    static void use(SetupNetwork& page, uint16_t)
    {
        if (page.m_siteSurvey)
            page.useSelectedNetwork();
    }
    static void scrollUp(SetupNetwork& page, uint16_t)
    {
        if (!page.m_siteSurvey)
            return;
        page.m_siteSurvey->scrollUp();
        page.m_siteSurvey->updateScreen();
    }
    static void scrollDown(SetupNetwork& page, uint16_t)
    {
        if (!page.m_siteSurvey)
            return;
        page.m_siteSurvey->scrollDown();
        page.m_siteSurvey->updateScreen();
    }
    static void refresh(SetupNetwork& page, uint16_t)
    {
        if (page.m_siteSurvey)
            page.m_siteSurvey->updateScreen();
    }
    // The sort keys and the order keys of the five columns, in the order of
    // their channels: the name first, the channel number (column 0) last.
    static void sort(SetupNetwork& page, uint16_t channel)
    {
        if (!page.m_siteSurvey)
            return;
        constexpr int c_columns[] = { 1, 2, 3, 4, 0 };
        page.m_siteSurvey->sortSelect(c_columns[(channel - c_sortFirst) % std::size(c_columns)]);
        page.m_siteSurvey->updateScreen();
    }
};

std::span<const SetupNetwork::SurveyHandlers::Row> SetupNetwork::SurveyHandlers::rows()
{
    using H = SurveyHandlers;
    constexpr ChannelOn press = ChannelOn::Press;
    static constexpr Row table[] = {
        channelRow(c_surveyOpen, press, &H::open),
        channelRows(c_surveyRowFirst, c_surveyRowLast, press, &H::selectRow),
        channelRow(c_surveyScrollUp, press, &H::scrollUp),
        channelRow(c_surveyScrollDown, press, &H::scrollDown),
        channelRow(c_surveyRefresh, press, &H::refresh),
        channelRows(c_sortFirst, c_sortLast, press, &H::sort),
        channelRows(c_orderFirst, c_orderLast, press, &H::sort),
        channelRow(c_surveyUse, press, &H::use),
    };
    return table;
}

bool SetupNetwork::checkSiteSurveyInput(uint16_t channel, bool press)
{
    const SurveyHandlers::Row* row = findChannelRow(SurveyHandlers::rows(), channel);
    if (row == nullptr)
        return false;
    if (row->answers(press ? 1 : 0))
        row->handler(*this, channel);
    return true;
}
