// The IP transport's settings, its addresses and its interface.
#include "vorp/VorpIpTransport.h"

#include "kv/KvMutex.h"
#include "kv/net/kvIpConfig.h"
#include "vorp/VorpIpTransportLog.h"
#include "vorp/VorpTransportListener.h"
#include "vorp/VorpWiredInterface.h"

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

VorpIpTransport::VorpIpTransport(const char* name)
    : VorpRQTTransport(name)
    , m_tcpMutex(makeKvMutex())
    , m_udpMutex(makeKvMutex())
    , m_settingsMutex(makeKvMutex())
    , m_heartbeatFile(std::string("/var/log/VorpIpTransportThread-") + (name ? name : "") + ".log")
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        kvLogError(
            m_log, "VorpIpTransport::VorpIpTransport cannot create the wake descriptor: %s", std::strerror(errno));
    m_connectStatus = StatusNotConnected;
    GetHardwareAddress();
    freshenTransportTimeout();
    kvLogDebug(m_log, "VorpIpTransport::VorpIpTransport()");
}

VorpIpTransport::~VorpIpTransport()
{
    stop();
    char text[96];
    if (closeUdpListenSocket()) {
        std::snprintf(
            text, sizeof text, "VorpIpTransport::~VorpIpTransport closed UDP/Listen socket for %s", getName());
        postTextEvent(VorpTransportEvent::SocketClosure, text, 0);
    }
    if (closeTcpSocket()) {
        std::snprintf(text, sizeof text, "VorpIpTransport::~VorpIpTransport closed TCP socket for %s", getName());
        postTextEvent(VorpTransportEvent::SocketClosure, text, 0);
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void VorpIpTransport::wake()
{
    const uint64_t one = 1;
    if (m_wakeFd >= 0 && ::write(m_wakeFd, &one, sizeof one) < 0 && errno != EAGAIN)
        kvLogError(m_log, "VorpIpTransport::wake failed: %s", std::strerror(errno));
}

void VorpIpTransport::onStopRequest()
{
    wake();
}

void VorpIpTransport::Connect()
{
    VorpRQTTransport::Connect();
    wake();
}

void VorpIpTransport::Disconnect()
{
    VorpRQTTransport::Disconnect();
    wake();
}

void VorpIpTransport::postText(int code, const char* format)
{
    char text[160];
    std::snprintf(text, sizeof text, format, getName());
    postTextEvent(code, text, 0);
}

void VorpIpTransport::becomeConnected(uint32_t& before)
{
    m_connectStatus = StatusConnected;
    postConnectEvent(before);
    before = StatusConnected;
}

void VorpIpTransport::postConnectEvent(uint32_t before)
{
    if (m_connectStatus != before)
        fireConnectEvent();
}

std::string VorpIpTransport::wiredInterface()
{
    std::string name = getInterfaceName();
    return name.empty() ? vorpWiredInterface() : name;
}

bool VorpIpTransport::isInterfaceUp()
{
    return kvIfAddrCheck(wiredInterface().c_str()) == 0;
}

VorpExtendedAddress* VorpIpTransport::GetHardwareAddress()
{
    const std::string name = wiredInterface();
    in_addr address {};
    char text[INET_ADDRSTRLEN];
    if (GetIPAddr(&address, text, name.c_str()) != 0) {
        VORP_IP_LOG(Debug, "can't get info for interface %s", name.c_str());
        address.s_addr = 0;
    }
    VorpExtendedAddress own {};
    own.type = VorpExtendedAddress::Ipv4;
    own.length = 4;
    std::memcpy(own.address, &address.s_addr, 4);
    // Readers on other threads hold the pointer: the record changes only
    // when the address does.
    KvMutexLocker lock(m_settingsMutex.get());
    if (std::memcmp(&own, &m_ownAddress, sizeof own) != 0)
        m_ownAddress = own;
    return &m_ownAddress;
}

void VorpIpTransport::setInterfaceName(const char* name)
{
    VorpRQTTransport::setInterfaceName(name);
    wake();
}

int VorpIpTransport::getSwapAttempts()
{
    return datagramMode() ? 5 : 1;
}

void VorpIpTransport::setSystemNumber(uint16_t system)
{
    const uint16_t current = m_systemNumber;
    if (m_mode == ModeAuto && system != 0 && system != current) {
        VORP_IP_LOG(Debug, "%d != %d", system, current);
        m_disconnect = true;
        wake();
    }
    VorpRQTTransport::setSystemNumber(system);
}

void VorpIpTransport::SetConnectionMode(int mode)
{
    const int old = m_mode.exchange(mode);
    if (old == mode)
        return;
    VORP_IP_LOG(Info, "%i %i", old, mode);
    // The link's thread closes the datagram or listen socket of the old mode.
    m_modeChanged = true;
    m_disconnect = true;
    wake();
}

void VorpIpTransport::storeUrl(const char* host, uint16_t port)
{
    KvMutexLocker lock(m_settingsMutex.get());
    m_masterUrl.assign(host, strnlen(host, c_urlSize));
    m_masterPort = port;
}

namespace {

// The host of a master URL, "host" or "host:port", cut to the URL's size;
// the port it names, or 1319 when it names none or none that fits.
int parseMasterUrl(const char* text, char (&host)[VorpIpTransport::c_urlSize + 1])
{
    int port = VorpIpTransport::c_vorpPort;
    if (std::strchr(text, ':')) {
        if (std::sscanf(text, "%100[^:]:%d", host, &port) < 1)
            host[0] = 0;
        if (port < 0 || port > 0xFFFF)
            port = VorpIpTransport::c_vorpPort;
    } else {
        std::snprintf(host, sizeof host, "%s", text);
    }
    return port;
}

} // namespace

bool VorpIpTransport::storeConfiguredMaster(const char* function, int line, const char* host, uint16_t port)
{
    KvMutexLocker lock(m_settingsMutex.get());
    if (m_configuredUrl == host && m_configuredPort == port)
        return false;
    // Logged as the setting's own operation.
    kvLogInfo(m_log, "VorpIpTransport(%s)::%s(%d) %s:%i != %s:%i", getName(), function, line, host, int(port),
        m_configuredUrl.c_str(), int(m_configuredPort));
    m_configuredUrl = host;
    m_configuredPort = port;
    m_masterUrl = host;
    m_masterPort = port;
    return true;
}

void VorpIpTransport::masterChanged()
{
    // Auto mode follows blinks of the configured master only, so a new one
    // restarts its search as well; the system it looks for stays the one
    // it was given.
    const int mode = m_mode;
    if (mode == ModeUrl || mode == ModeUrlUdp)
        m_systemNumber = 0;
    if (mode == ModeUrl || mode == ModeUrlUdp || mode == ModeAuto) {
        m_disconnect = true;
        wake();
    }
}

void VorpIpTransport::SetMasterURL(const char* text)
{
    if (!text)
        return;
    char host[c_urlSize + 1] = {};
    const int port = parseMasterUrl(text, host);
    VORP_IP_LOG(Debug, "add:%s port:%i", host, port);
    if (storeConfiguredMaster(__func__, __LINE__, host, uint16_t(port)))
        masterChanged();
}

void VorpIpTransport::setMaster(const char* url, uint16_t port)
{
    if (!url)
        return;
    char host[c_urlSize + 1] = {};
    parseMasterUrl(url, host);
    VORP_IP_LOG(Debug, "add:%s port:%i", host, int(port));
    if (storeConfiguredMaster(__func__, __LINE__, host, port))
        masterChanged();
}

void VorpIpTransport::setMasterPort(uint16_t port)
{
    {
        KvMutexLocker lock(m_settingsMutex.get());
        if (m_configuredPort == port)
            return;
        m_configuredPort = port;
        m_masterPort = port;
    }
    if (m_mode == ModeUrl || m_mode == ModeUrlUdp) {
        m_systemNumber = 0;
        m_disconnect = true;
        wake();
    }
}

std::string VorpIpTransport::getMasterURL()
{
    KvMutexLocker lock(m_settingsMutex.get());
    return m_masterUrl;
}

uint16_t VorpIpTransport::getMasterPort()
{
    KvMutexLocker lock(m_settingsMutex.get());
    return m_masterPort;
}

void VorpIpTransport::getMasterAddressText(char* buffer, size_t size)
{
    if (!buffer || !size)
        return;
    if (m_mode == ModeUrl || m_mode == ModeUrlUdp) {
        KvMutexLocker lock(m_settingsMutex.get());
        std::snprintf(buffer, size, "%s", m_masterUrl.c_str());
        return;
    }
    const sockaddr_in master = getMasterSockAddr();
    const auto* ip = reinterpret_cast<const uint8_t*>(&master.sin_addr.s_addr);
    std::snprintf(buffer, size, "%i.%i.%i.%i", ip[0], ip[1], ip[2], ip[3]);
}

const char* VorpIpTransport::getMasterIp()
{
    if (m_connectStatus != StatusConnected)
        return "0.0.0.0";
    char text[c_urlSize + 1];
    getMasterAddressText(text, sizeof text);
    KvMutexLocker lock(m_settingsMutex.get());
    std::memcpy(m_masterIpText, text, sizeof text);
    return m_masterIpText;
}

void VorpIpTransport::getMacAddress(char* buffer, size_t size)
{
    if (!buffer || !size)
        return;
    KvMutexLocker lock(m_settingsMutex.get());
    std::snprintf(buffer, size, "%x:%x:%x:%x:%x:%x", m_mac[0], m_mac[1], m_mac[2], m_mac[3], m_mac[4], m_mac[5]);
}

void VorpIpTransport::setMacAddress(const char* text)
{
    unsigned v[6] = {};
    uint8_t mac[6] = {};
    char tail = 0;
    if (text && std::sscanf(text, "%x:%x:%x:%x:%x:%x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) == 6) {
        bool valid = true;
        for (int i = 0; i < 6; ++i) {
            valid = valid && v[i] <= 0xFF;
            mac[i] = uint8_t(v[i]);
        }
        if (!valid)
            std::memset(mac, 0, sizeof mac);
    }
    {
        KvMutexLocker lock(m_settingsMutex.get());
        if (std::memcmp(mac, m_mac, sizeof mac) == 0)
            return;
        std::memcpy(m_mac, mac, sizeof mac);
    }
    if (m_mode == ModeRqt) {
        m_disconnect = true;
        wake();
    }
}

void VorpIpTransport::writeHeartbeat()
{
    if (!m_heartbeatFile.due())
        return;
    char line[128];
    std::snprintf(line, sizeof line, "count=%llu m_connect=%d m_disconnect=%d m_connectStatus=%u\n",
        static_cast<unsigned long long>(m_passes), int(m_connect.load()), int(m_disconnect.load()),
        m_connectStatus.load());
    m_heartbeatFile.write(line);
}
