// The network page's input: keypads and keyboards for the typed values, the
// cycle buttons, the apply buttons, and the interface completions.
#include "setup/SetupNetwork.h"

#include "base/Base64.h"
#include "base/Logger.h"
#include "phal/NetworkInterface.h"
#include "phal/PHAL.h"
#include "settings/LocalInfo.h"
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

void SetupNetwork::checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source)
{
    (void)source;
    log()->Print("SetupNetwork::checkChannelInput port[%d] channel[%d] state[%d]", port, channel, state);
    const bool press = state != 0;
    forwardMeshInput(port, channel, state);
    if (checkSecurityInput(channel, press) || checkSiteSurveyInput(channel, press)
        || checkMasterScanInput(channel, press) || checkWirelessInput(channel, press))
        return;
    PHAL* phal = platform();
    const GfString keyboard = m_setup.getKeyboardPopupName();
    const GfString keypad = m_setup.getKeypadPopupName();
    const GfString extended = m_setup.getExtendedKeypadPopupName();
    const LocalRecord record = m_localInfo->snapshot();
    NetworkInterface* wired = getInterfaceByName(wiredName());
    NetworkInterface* usb = getInterfaceByName(usbName());
    const DnsConfig dns = dnsConfig();

    if (press) {
        switch (channel) {
        case 40:
        case 250:
            showKeyboard(keyboard, dns.domain, "Domain", &SetupNetwork::callbackDomain);
            return;
        case 44:
            if (wired)
                showKeyboard(
                    extended, wired->getIpConfig().ipAddress, "Wired IP Address", &SetupNetwork::callbackDeviceIp);
            return;
        case 45:
            if (wired)
                showKeyboard(
                    extended, wired->getIpConfig().gateway, "Wired Gateway", &SetupNetwork::callbackWiredGateway);
            return;
        case 46:
            if (wired)
                showKeyboard(
                    extended, wired->getIpConfig().netmask, "Wired Subnet Mask", &SetupNetwork::callbackWiredSubnet);
            return;
        case 47:
        case 257: {
            GfString host;
            if (phal) {
                for (const auto& interface : phal->getNetworkInterfaces()) {
                    if (*interface->getName()) {
                        host = interface->getIpConfig().hostname;
                        break;
                    }
                }
            }
            showKeyboard(keyboard, host, "Host Name", &SetupNetwork::callbackHostName);
            return;
        }
        case 48:
        case 258:
            showKeyboard(extended, dns.dns1, "Primary DNS", &SetupNetwork::callbackDns1);
            return;
        case 49:
        case 259:
            showKeyboard(extended, dns.dns2, "Secondary DNS", &SetupNetwork::callbackDns2);
            return;
        case 142:
            showKeyboard(keyboard, record.masterIp, "Master IP", &SetupNetwork::callbackMasterIp);
            return;
        case 1044:
            if (usb)
                showKeyboard(extended, usb->getIpConfig().ipAddress, "USB IP Address", &SetupNetwork::callbackUsbIp);
            return;
        case 1047:
            if (usb) {
                const char* dot = std::strrchr(usb->getIpConfig().ipAddress, '.');
                GfString host = dot && dot[1] ? GfString(dot + 1) : GfString("2");
                if (!dot || !dot[1])
                    log()->Print("SetupNetwork::checkChannelInput Error in parsing USB IP byte. Default to 2");
                showKeyboard(extended, host, "Host Number (2-254)", &SetupNetwork::callbackUSBIpByte);
            }
            return;
        case 39:
            m_localInfo->cycleEthernetMode();
            updateScreen(39);
            return;
        case 42:
            m_localInfo->nextValidDeviceTrelnet();
            updateScreen(42);
            return;
        case 43:
            if (wired) {
                if (!phal || phal->supportDhcp(wired->getName()))
                    setDeviceDhcp(wired, wired->getIpConfig().dhcp == 0 ? 1 : 0);
                updateScreen(43);
            }
            return;
        case 141:
            m_localInfo->cycleMasterMode();
            updateScreen(141);
            return;
        case 260:
        case 261:
            updateScreen(0);
            return;
        case 290:
            m_host.flipToPage("__protectedSecondaryID");
            return;
        case 1043:
            log()->Print("USB/DHCP not supported");
            updateScreen(1043);
            return;
        case 71:
        case 1071:
            // The survey's and the master list's scanning end before
            // anything is applied.
            m_siteSurvey.reset();
            m_masterScan.reset();
            loadNetworkSettings();
            refreshMasterTransports();
            updateMasterCredentials();
            return;
        default:
            return;
        }
    }

    switch (channel) {
    case 41:
        showKeyboard(keypad, decimal(record.deviceNumber), "Device Number", &SetupNetwork::callbackDeviceNumber);
        return;
    case 143:
        showKeyboard(keypad, decimal(record.masterSystem), "Master System Number", &SetupNetwork::callbackMasterSystem);
        return;
    case 144:
        showKeyboard(keypad, decimal(record.masterPort), "Master Port Number", &SetupNetwork::callbackMasterPort);
        return;
    case 145:
        showKeyboard(keyboard, record.masterUser.empty() ? GfString() : base64Decode(record.masterUser), "Master User",
            &SetupNetwork::callbackMasterUser);
        return;
    case 146:
        showKeyboard(m_setup.getPrivateKeyboardPopupName(), GfString(), "Master Password",
            &SetupNetwork::callbackMasterPassword);
        return;
    case 147:
        showKeyboard(keyboard, m_localInfo->getDeviceUnifiedName(), "Device Name", &SetupNetwork::callbackDeviceName);
        return;
    case 199:
        showKeyboard(keyboard, record.rqtDeviceName, "RQT Name", &SetupNetwork::callbackRqtName);
        return;
    default:
        return;
    }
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
    const long octet = ((host % 256) + 256) % 256;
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

bool SetupNetwork::checkSiteSurveyInput(uint16_t channel, bool press)
{
    int column = -1;
    switch (channel) {
    case 739:
        // Only a platform with Wi-Fi has access points to survey.
        if (press && platform() && platform()->supportsWireless()) {
            command(makeShowCommand(792, false));
            m_host.flipToPage("__siteSurvey");
            m_siteSurvey.reset();
            m_siteSurvey = std::make_unique<SiteSurvey>(m_host);
        }
        return true;
    case 740:
    case 741:
    case 742:
    case 743:
    case 744:
    case 745:
    case 746:
    case 747:
    case 748:
    case 749:
        if (press && m_siteSurvey) {
            m_siteSurvey->selectAP(channel);
            m_siteSurvey->updateScreen();
        }
        return true;
    case 793:
        if (press && m_siteSurvey)
            useSelectedNetwork();
        return true;
    case 750:
    case 751:
    case 752:
        break;
    case 754:
    case 759:
        column = 1;
        break;
    case 755:
    case 760:
        column = 2;
        break;
    case 756:
    case 761:
        column = 3;
        break;
    case 757:
    case 762:
        column = 4;
        break;
    case 758:
    case 763:
        column = 0;
        break;
    default:
        return false;
    }
    if (!press || !m_siteSurvey)
        return true;
    if (channel == 750)
        m_siteSurvey->scrollUp();
    else if (channel == 751)
        m_siteSurvey->scrollDown();
    else if (column >= 0)
        m_siteSurvey->sortSelect(column);
    m_siteSurvey->updateScreen();
    return true;
}
