#include "telnet/TelnetNetworkDialogs.h"

#include "core/SetupInterface.h"
#include "kv/kvFd.h"
#include "kv/kvHostAction.h"
#include "kv/net/RedHatNetworkFiles.h"
#include "kv/net/kvIpConfig.h"
#include "kv/net/kvIpConfigFile.h"
#include "kv/net/kvMacAddress.h"
#include "kv/net/kvNetDns.h"
#include "kv/net/kvNetFile.h"
#include "phal/NetworkInterface.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "telnet/TelnetSession.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char c_invalidInterface[] = "\r\n    Invalid Interface Number\r\n";
const char c_noInterface[] = "\r\n    Interface does not exist\r\n";
const char c_keepCurrent[] = "or just hit Enter to keep current settings";
// The longest answers, as the line reader counts them: one more than the
// characters a field takes.
constexpr int c_answerMax = 255;
constexpr int c_hostNameMax = 128;
constexpr int c_domainMax = 67;
constexpr int c_serverMax = 127;
constexpr int c_lineSize = TelnetSession::c_lineSize;
constexpr int c_maxLine = TelnetSession::c_maxLine;

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

// Copies what the user typed over the field, unless the line was empty.
void take(char* field, size_t size, const char* answer, int count)
{
    if (count <= 0)
        return;
    std::snprintf(field, size, "%s", answer);
}

// The same for a checked address, written back in plain decimal: the
// resolver and the network scripts would read "010" as octal.
void takeAddress(char* field, size_t size, const char* answer, int count)
{
    if (count <= 0)
        return;
    LocalInfo::normalizeIpAddress(answer, field, size);
}

} // namespace

TelnetNetworkDialogs::TelnetNetworkDialogs(TelnetSession& session, ServiceRef<SetupInterface> setup)
    : m_session(session)
    , m_setup(setup)
{
}

int TelnetNetworkDialogs::validateIp(const char* text, bool allowEmpty)
{
    if (!text || text[0] == '\0')
        return allowEmpty ? 0 : -1;
    int part[4];
    if (std::sscanf(text, "%d.%d.%d.%d", &part[0], &part[1], &part[2], &part[3]) != 4)
        return -1;
    for (int value : part)
        if (value < 0 || value > 255)
            return -1;
    return 0;
}

int TelnetNetworkDialogs::selectInterface(char* name)
{
    name[0] = '\0';
    int fd = m_session.socket();
    PHAL* phal = platform();
    int count = phal ? static_cast<int>(phal->getNetworkInterfaces().size()) : 0;
    if (count < 1) {
        kvFdPrintf(fd, "%s", c_invalidInterface);
        return 0;
    }
    const char* offered[3] = {};
    int offers = 0;
    if (phal->hasWiredInterface())
        offered[offers++] = phal->getWiredInterfaceName();
    if (phal->supportsWireless())
        offered[offers++] = phal->getWirelessInterfaceName();
    if (phal->hasUsbInterface())
        offered[offers++] = phal->getUsbInterfaceName();
    if (count == 1) {
        if (offers > 0)
            std::snprintf(name, 256, "%s", offered[0]);
        return 1;
    }
    kvFdPrintf(fd, "\r\n    Select the interface (");
    int number = 0;
    if (phal->hasWiredInterface())
        kvFdPrintf(fd, "%d-Wired, ", ++number);
    if (phal->supportsWireless())
        kvFdPrintf(fd, "%d-Wireless", ++number);
    if (phal->hasUsbInterface())
        kvFdPrintf(fd, ", %d-USB", ++number);
    kvFdPrintf(fd, "):    ");
    char answer[c_lineSize] = {};
    int read = m_session.readLine(answer, c_answerMax, false);
    int choice = answer[0] - '0';
    if (read <= 0 || std::strlen(answer) != 1 || choice < 1 || choice > count || choice > offers) {
        kvFdPrintf(fd, "%s", c_invalidInterface);
        return 0;
    }
    std::snprintf(name, 256, "%s", offered[choice - 1]);
    return 1;
}

// Reads the interface's settings: the running ones, or for a static
// interface those its files keep. 0 when reading failed.
static bool readIpSettings(int fd, NetworkInterface* item, IpConfig* config, bool* usable)
{
    *config = IpConfig {};
    if (kvIpConfigGet(config, item->getName(), item->getFiles()) != 0) {
        kvFdPrintf(fd, "ERROR in getting IP settings.\r\n");
        kvFdPrintf(fd, "\r\n");
        *usable = false;
        return false;
    }
    *usable = true;
    if (!config->dhcp && kvIpConfigFileRead(config, item->getName(), item->getFiles()) != 0) {
        kvFdPrintf(fd, "\r\nERROR in getting IP settings.\r\n");
        *usable = false;
    }
    return true;
}

int TelnetNetworkDialogs::getIp()
{
    int fd = m_session.socket();
    char name[256];
    if (selectInterface(name) <= 0)
        return 1;
    PHAL* phal = platform();
    NetworkInterface* item = phal ? phal->getNetworkInterface(name) : nullptr;
    if (!item) {
        kvFdPrintf(fd, "%s", c_noInterface);
        return 1;
    }
    IpConfig config;
    bool usable = false;
    if (!readIpSettings(fd, item, &config, &usable))
        return 1;
    m_session.printHeader("IP Settings");
    kvFdPrintf(fd, "\r\n        Interface:       %s", name);
    kvFdPrintf(fd, "\r\n        HostName:        %s", config.hostname);
    kvFdPrintf(fd, "\r\n        Type:            %s", config.dhcp ? "DHCP" : "Static");
    kvFdPrintf(fd, "\r\n        IP Address:      %s", config.ipAddress);
    kvFdPrintf(fd, "\r\n        Subnet Mask:     %s", config.netmask);
    kvFdPrintf(fd, "\r\n        Gateway IP:      %s", config.gateway);
    unsigned char mac[6] = {};
    kvMacAddressGet(mac, phal->primaryEthernetInterface());
    kvFdPrintf(fd, "\r\n        MAC Address:     %02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
        mac[5]);
    kvFdPrintf(fd, "\r\n");
    return 1;
}

int TelnetNetworkDialogs::setIp()
{
    if (m_session.checkLogin() != 0)
        return 1;
    int fd = m_session.socket();
    char name[256];
    if (selectInterface(name) <= 0)
        return 1;
    PHAL* phal = platform();
    NetworkInterface* item = phal ? phal->getNetworkInterface(name) : nullptr;
    if (!item) {
        kvFdPrintf(fd, "%s", c_noInterface);
        return 1;
    }
    IpConfig current;
    bool usable = false;
    readIpSettings(fd, item, &current, &usable);
    IpConfig next = current;
    kvFdPrintf(fd, "\r\n    --- Enter New Values %s ---\r\n", usable ? c_keepCurrent : "");

    char answer[c_lineSize];
    auto ask = [&](const char* prompt, const char* shown, int maxLength) {
        kvFdPrintf(fd, prompt, shown);
        answer[0] = '\0';
        return m_session.readLine(answer, maxLength, false);
    };
    int count = ask("\r\n    Enter Host Name:    %s ", current.hostname, c_hostNameMax);
    if (count < 0) {
        kvFdPrintf(fd, "\r\n");
        return 1;
    }
    take(next.hostname, sizeof next.hostname, answer, count);

    if (phal->supportDhcp(name)) {
        count = ask("\r\n    Enter IP type. Type D for DHCP or S for Static IP and then Enter: %s ",
            current.dhcp ? "DHCP " : "Static ", c_maxLine);
        if (count < 0) {
            kvFdPrintf(fd, "\r\n");
            return 1;
        }
        if (count > 0) {
            if (answer[0] == 'D' || answer[0] == 'd') {
                next.dhcp = 1;
            } else if (answer[0] == 'S' || answer[0] == 's') {
                next.dhcp = 0;
            } else {
                kvFdPrintf(fd, "\r\n    Error entering IP Type\r\n");
                return 1;
            }
        }
    } else {
        next.dhcp = 0;
    }

    if (next.dhcp) {
        std::snprintf(next.ipAddress, sizeof next.ipAddress, "0.0.0.0");
        std::snprintf(next.netmask, sizeof next.netmask, "255.255.255.0");
    } else {
        count = ask("\r\n    Enter IP Address:   %s ", current.ipAddress, 127);
        if (count < 0)
            return 1;
        if (count > 0 && validateIp(answer, false) != 0) {
            kvFdPrintf(fd, "\r\n    Error entering IP Address\r\n");
            return 1;
        }
        takeAddress(next.ipAddress, sizeof next.ipAddress, answer, count);
        count = ask("\r\n    Enter Subnet Mask:  %s ", current.netmask, 127);
        if (count < 0) {
            kvFdPrintf(fd, "\r\n");
            return 1;
        }
        if (count > 0 && validateIp(answer, false) != 0) {
            kvFdPrintf(fd, "\r\n    Error entering SubnetMask\r\n");
            return 1;
        }
        takeAddress(next.netmask, sizeof next.netmask, answer, count);
    }
    count = ask("\r\n    Enter Gateway IP:   %s ", current.gateway, 127);
    if (count < 0) {
        kvFdPrintf(fd, "\r\n");
        return 1;
    }
    if (count > 0 && validateIp(answer, false) != 0) {
        kvFdPrintf(fd, "\r\n    Error entering Gateway IP\r\n");
        return 1;
    }
    takeAddress(next.gateway, sizeof next.gateway, answer, count);

    kvFdPrintf(fd, "\r\n\r\n    You have entered: Host Name   %s", next.hostname);
    kvFdPrintf(fd, "\r\n                      Type        %s", next.dhcp ? "DHCP" : "Static IP");
    if (!next.dhcp) {
        kvFdPrintf(fd, "\r\n                      IP Address  %s", next.ipAddress);
        kvFdPrintf(fd, "\r\n                      Subnet Mask %s", next.netmask);
    }
    if (next.gateway[0] != '\0')
        kvFdPrintf(fd, "\r\n                      Gateway IP  %s", next.gateway);
    kvFdPrintf(fd, "\r\n    Is this correct? Type Y or N and Enter -> ");
    answer[0] = '\0';
    count = m_session.readLine(answer, c_answerMax, false);
    kvFdPrintf(fd, "\r\n");
    if (count == -2)
        return 1;
    if (answer[0] != 'y' && answer[0] != 'Y') {
        kvFdPrintf(fd, "    Exiting Set IP. Settings unchanged.");
        kvFdPrintf(fd, "\r\n");
        return 1;
    }
    NetworkFiles* files = item->getFiles();
    RedHatNetworkFiles defaults;
    const char* layout = files && files->getInterfaceFile() ? files->getInterfaceFile() : defaults.getInterfaceFile();
    std::string fileName = layout;
    kvNetPathForInterface(fileName, name);
    kvFdPrintf(fd, "Writing IP information to:  %s\r\n", fileName.c_str());
    if (kvIpConfigSet(&next, name, files) != 0)
        kvFdPrintf(fd, "Error setting IP information for %s: %s", name, std::strerror(errno));
    else
        kvFdPrintf(fd, "Updated IP information for %s", name);
    kvHostSyncFileSystems();
    if (SetupInterface* setup = m_setup.get())
        setup->setNetworkConfig(&next, nullptr, item);
    m_session.setUnlocked(false);
    kvFdPrintf(fd, "    Settings written.");
    kvFdPrintf(fd, "\r\n");
    m_session.logOut(nullptr);
    return 1;
}

int TelnetNetworkDialogs::getDns()
{
    int fd = m_session.socket();
    DnsConfig config {};
    if (kvDnsConfigGet(&config) != 0) {
        kvFdPrintf(fd, "\r\nError getting DNS settings.\r\n");
    } else {
        m_session.printHeader("DNS Servers");
        if (config.domain[0] != '\0')
            kvFdPrintf(fd, "\r\n        Domain suffix:   %s", config.domain);
        if (config.count <= 0) {
            kvFdPrintf(fd, "\r\n        No DNS servers configured");
        } else {
            kvFdPrintf(fd, "\r\n        Entry 1:         %s", config.dns1);
            if (config.count > 1)
                kvFdPrintf(fd, "\r\n        Entry 2:         %s", config.dns2);
        }
    }
    kvFdPrintf(fd, "\r\n");
    return 1;
}

int TelnetNetworkDialogs::setDns()
{
    if (m_session.checkLogin() != 0)
        return 1;
    int fd = m_session.socket();
    DnsConfig config {};
    bool usable = kvDnsConfigGet(&config) == 0;
    if (!usable) {
        kvFdPrintf(fd, "    Error in getting current settings\r\n");
        config = DnsConfig {};
    }
    kvFdPrintf(fd, "\r\n    --- Enter New Values %s ---\r\n", usable ? c_keepCurrent : "");
    DnsConfig next = config;
    char answer[c_lineSize];
    struct Question {
        const char* prompt;
        char* field;
        size_t size;
        int maxLength;
        bool address;
    } questions[] = {
        { "\r\n    Enter Domain Suffix: %s ", next.domain, sizeof next.domain, c_domainMax, false },
        { "\r\n    Enter DNS Entry 1  : %s ", next.dns1, sizeof next.dns1, c_serverMax, true },
        { "\r\n    Enter DNS Entry 2  : %s ", next.dns2, sizeof next.dns2, c_serverMax, true },
    };
    for (const Question& question : questions) {
        kvFdPrintf(fd, question.prompt, question.field);
        answer[0] = '\0';
        int count = m_session.readLine(answer, question.maxLength, false);
        if (count < 0) {
            kvFdPrintf(fd, "\r\n");
            return 1;
        }
        if (question.address && count > 0 && validateIp(answer, true) != 0) {
            kvFdPrintf(fd, "\r\n    Error entering IP Address\r\n");
            return 1;
        }
        if (question.address)
            takeAddress(question.field, question.size, answer, count);
        else
            take(question.field, question.size, answer, count);
    }
    next.count = 2;
    kvFdPrintf(fd, "\r\n\r\n    You have entered: Domain Name: %s", next.domain);
    kvFdPrintf(fd, "\r\n                      DNS Entry 1: %s", next.dns1);
    kvFdPrintf(fd, "\r\n                      DNS Entry 2: %s", next.dns2);
    kvFdPrintf(fd, "\r\n    Is this correct? Type Y or N and Enter -> ");
    answer[0] = '\0';
    int count = m_session.readLine(answer, c_maxLine, false);
    kvFdPrintf(fd, "\r\n");
    if (count >= 0 && (answer[0] == 'y' || answer[0] == 'Y')) {
        if (kvDnsConfigSet(&next) != 0) {
            kvFdPrintf(fd, "Error opening the file.");
            return 1;
        }
        if (SetupInterface* setup = m_setup.get())
            setup->setNetworkConfig(nullptr, &next, nullptr);
        kvFdPrintf(fd, "    Settings written.");
    } else if (count != -2) {
        kvFdPrintf(fd, "    Exiting Set DNS. Settings unchanged.");
    }
    kvFdPrintf(fd, "\r\n");
    return 1;
}
