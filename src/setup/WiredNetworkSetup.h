// The network page's addressing of the platform's interfaces and its wired
// and USB pages: the pending address, mask, gateway, host name and DHCP
// switch of each interface, the shared DNS record, the apply that writes the
// resolver file and the wired and USB interfaces' files, the audit of a DHCP
// lease, and the wired, USB and DNS fields with their entries.
//
// Every value is checked where it enters: addresses must be dotted IPv4 and
// are stored in their plain form (leading zeros gone), names must be host
// names, so nothing typed or sent can add a line to a file or a word to a
// command. Nothing reaches the system until the page's apply: it writes the
// resolver file and each changed interface's file through the
// operating-system layer (which acts only inside the program's own network
// namespace under a system root), restarts the interface and marks its
// control-link transport.
//
// The wireless interface keeps its addressing here too (its page's entries
// store through these setters); its own record and apply are the wireless
// part's. All records are under the page's lock.
#pragma once

#include "base/GfString.h"
#include "kv/net/IpConfig.h"
#include "kv/net/kvNetDns.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class NetworkInterface;
class NetworkPageContext;

class WiredNetworkSetup {
public:
    static constexpr const char* c_defaultSubnet = "255.255.255.0";
    static constexpr size_t c_textSize = 128;

    explicit WiredNetworkSetup(NetworkPageContext& page);
    WiredNetworkSetup(const WiredNetworkSetup&) = delete;
    WiredNetworkSetup& operator=(const WiredNetworkSetup&) = delete;

    // Setters: each checks its value first; a refused value changes nothing.
    void setDeviceDhcp(NetworkInterface* interface, int mode);
    void setDeviceDomain(const char* text);
    void setDeviceHostName(const char* text);
    void setDeviceIp(const char* ip, const char* interfaceName, bool applyDefaults);
    void setDeviceSubnet(const char* text, const char* interfaceName);
    void setDeviceGateway(const char* text, const char* interfaceName);
    void setDeviceDns1(const char* text);
    void setDeviceDns2(const char* text);

    // Dotted numbers without their leading zeros (192.168.001.010 becomes
    // 192.168.1.10); other text unchanged. Null gives "".
    static GfString stripIp(const char* text);
    // The canonical dotted form of text when it is exactly four decimal
    // numbers of 0 to 255, else empty (no hexadecimal, octal, short forms or
    // trailing words, which inet_aton would take).
    static GfString canonicalIp(const char* text);
    // A host name: labels of letters, digits and '-' (not at either end)
    // joined by dots, at most 253 characters, the last not all digits.
    static bool isHostName(const char* text);

    // The interfaces with changes that wait for the apply.
    void markDirty(NetworkInterface& interface);
    bool takeDirty(NetworkInterface& interface);
    bool isDirty(NetworkInterface& interface);
    bool interfacesDirty() const { return m_interfacesDirty.load(); }
    void clearInterfacesDirty() { m_interfacesDirty = false; }
    DnsConfig dnsConfig();

    // Apply steps: the resolver file, the wired and the USB interface.
    void writeDnsConfig();
    void updateWiredEthSettings();
    void updateUsbEthSettings();

    // The interface's record, its presence and the resolver file read afresh
    // (pending changes stay as typed); false when either could not be read.
    bool readInterfaceInfo(NetworkInterface& interface);
    // The records of DHCP interfaces against their live lease, of static
    // ones against their files; a changed lease redraws the page.
    void dhcpAudit();
    void getMacAddressList(GfString& out);

    // Display.
    void updateWiredConnection(int channel, NetworkInterface& interface);
    int updatePrimaryConnection(int channel, NetworkInterface& interface);
    void updateDnsFields();

    // The wired, USB and DNS entries (of the wired page and their copies on
    // the wireless page); false for a channel that is not theirs.
    bool checkChannelInput(uint16_t channel, int state);

    // Keypad completions.
    void callbackDeviceIp(const char* text);
    void callbackWiredSubnet(const char* text);
    void callbackWiredGateway(const char* text);
    void callbackUsbIp(const char* text);
    void callbackUSBIpByte(const char* text);
    void callbackHostName(const char* text);
    void callbackDomain(const char* text);
    void callbackDns1(const char* text);
    void callbackDns2(const char* text);

private:
    // The handlers of the channel table (WiredNetworkInput.cpp).
    struct ChannelHandlers;

    // A checked address for the mask, gateway and DNS setters: the canonical
    // form, "" to clear, or false (logged with the setter's name) when refused.
    bool checkedAddress(const char* text, const char* setter, GfString& out);
    // The mask or gateway of a present interface; missing: the message
    // (with the name) when there is none.
    void storeInterfaceAddress(const char* text, const char* interfaceName, char (IpConfig::*field)[128],
        const char* setter, const char* missing);
    // The apply step of one interface, when it has changes.
    void applyInterface(const char* name, const char* step, bool wired);
    // Writes and restarts the interface; the wired one (markTransport) only
    // when present, and its transport is then bounced by the next checks.
    void restartInterface(NetworkInterface& interface, bool markTransport);

    NetworkPageContext& m_page;
    DnsConfig m_dnsConfig {};
    std::atomic<bool> m_interfacesDirty { false };
    std::vector<std::string> m_dirtyInterfaces;
};
