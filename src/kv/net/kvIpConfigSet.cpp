// Applying an interface's settings: the running interface, then the files.
#include "kv/net/kvIpConfig.h"

#include "kv/kvLog.h"
#include "kv/net/RedHatNetworkFiles.h"
#include "kv/net/kvNetFile.h"
#include "kv/net/kvNetGuard.h"
#include "kv/net/kvNetSocketFd.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>

namespace {

KvLogger* logger()
{
    static KvLogger* const log = kvLogGetLogger("comps.kv");
    return log;
}

constexpr int c_adoptedMax = 32;
std::atomic<int> g_adopted[c_adoptedMax];

std::string str(const char* text)
{
    return text ? std::string(text) : std::string();
}

bool hostNameValid(const char* name)
{
    size_t n = std::strlen(name);
    if (n > 64)
        return false;
    for (const char* c = name; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '-' || *c == '_'
                || *c == '.'))
            return false;
    return true;
}

bool dotted(const char* text, in_addr* address)
{
    return ::inet_pton(AF_INET, text, address) == 1;
}

// The steps of one kvIpConfigSet call; each failure sets the result to -1 and
// the next step runs all the same.
class Apply {
public:
    Apply(IpConfig* settings, const char* interfaceName, NetworkFiles* files)
        : m_settings(settings)
        , m_name(interfaceName)
        , m_files(files)
    {
    }

    int run();

private:
    void hostName();
    void staticAddressing();
    void dhcpAddressing();
    bool setAddress(unsigned long request, const char* requestName, const in_addr& address);
    // A new address or netmask: on the interface and into the interface file.
    void setAndStore(const char* text, unsigned long request, const char* requestName, const char* key,
        const char* what, in_addr* address);
    bool replace(const char* path, const char* key, const std::string& value, bool onlyIfDifferent = false)
    {
        return key && ReplaceLine(path, m_name, key, key + value, onlyIfDifferent);
    }
    const char* ifcfg() const { return m_files->getInterfaceFile(); }
    const char* network() const { return m_files->getNetworkFile(); }
    void fail() { m_result = -1; }
    // The address or netmask in force: the new one, or the interface's own.
    bool effective(const char* text, unsigned long request, in_addr* address);

    IpConfig* m_settings;
    const char* m_name;
    NetworkFiles* m_files;
    KvNetSocketFd m_socket;
    int m_result = 0;
};

int Apply::run()
{
    if (!m_socket.valid()) {
        kvLogError(logger(), "kvIpConfigSet: cannot open a socket: %s", std::strerror(errno));
        fail();
    }
    hostName();
    kvChildReaperInstall();
    if (m_settings->dhcp)
        dhcpAddressing();
    else
        staticAddressing();
    return m_result;
}

void Apply::hostName()
{
    char* name = m_settings->hostname;
    name[sizeof m_settings->hostname - 1] = '\0';
    if (std::strcmp(name, "(none)") == 0) {
        kvLogWarn(logger(), "kvIpConfigSet: invalid hostname [%s];", name);
        std::snprintf(name, sizeof m_settings->hostname, "localhost");
        kvLogWarn(logger(), "kvIpConfigSet: changed hostname to [%s];", name);
    }
    if (!hostNameValid(name)) {
        kvLogError(logger(), "kvIpConfigSet: ERROR refused hostname [%s]; letters, digits, '-', '_', '.' only", name);
        fail();
        return;
    }
    if (kvNetMayChange(CLONE_NEWUTS, std::string("sethostname ") + name)
        && ::sethostname(name, std::strlen(name)) != 0) {
        kvLogError(logger(), "kvIpConfigSet: ERROR setting hostname to [%s]; errno[%s]", name, std::strerror(errno));
        fail();
    }
    if (const char* key = m_files->getHostnameKey()) {
        errno = 0;
        if (!replace(network(), key, name)) {
            kvLogError(logger(), "kvIpConfigSet: Error replacing hostname [%s] to file [%s]; errno[%s]", name,
                network() ? network() : "(null)", std::strerror(errno));
            fail();
        }
    } else if (!kvNetWriteLines(kvNetSysPath(m_files->getHostnameFile(), m_name), { name })) {
        const char* file = m_files->getHostnameFile();
        kvLogError(logger(), "kvIpConfigSet: Error setting hostname [%s] to file [%s]; errno[%s]", name,
            file ? file : "(null)", std::strerror(errno));
        fail();
    }
}

bool Apply::setAddress(unsigned long request, const char* requestName, const in_addr& address)
{
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    if (!kvNetMayChange(CLONE_NEWNET, std::string("ioctl ") + requestName + " " + m_name + " " + text))
        return true;
    ifreq ifr;
    kvNetIfreq(ifr, m_name);
    sockaddr_in* sin = reinterpret_cast<sockaddr_in*>(&ifr.ifr_addr);
    sin->sin_family = AF_INET;
    sin->sin_addr = address;
    if (m_socket.valid() && ::ioctl(m_socket.get(), request, &ifr) == 0)
        return true;
    kvLogError(logger(), "kvIpConfigSet: ioctl(%s) FAILURE; err[%s]", requestName, std::strerror(errno));
    return false;
}

void Apply::setAndStore(const char* text, unsigned long request, const char* requestName, const char* key,
    const char* what, in_addr* address)
{
    if (!*text)
        return;
    if (!dotted(text, address)) {
        kvLogError(logger(), "kvIpConfigSet: ERROR refused %s [%s]; not a dotted IPv4 address", what, text);
        fail();
        return;
    }
    if (!setAddress(request, requestName, *address))
        fail();
    errno = 0;
    if (!replace(ifcfg(), key, text)) {
        kvLogError(logger(), "kvIpConfigSet: Error updating %s [%s%s] in file [%s]; errno[%s]", what, str(key).c_str(),
            text, str(ifcfg()).c_str(), std::strerror(errno));
        fail();
    }
}

bool Apply::effective(const char* text, unsigned long request, in_addr* address)
{
    if (*text)
        return dotted(text, address);
    return m_socket.valid() && kvNetInterfaceAddress(m_socket.get(), request, m_name, address) == 0;
}

void Apply::staticAddressing()
{
    const char* ip = m_settings->ipAddress;
    const char* mask = m_settings->netmask;
    const char* gateway = m_settings->gateway;
    replace(ifcfg(), m_files->getBootProtoKey(), str(m_files->getStaticValue()));

    in_addr address {}, netmask {};
    setAndStore(ip, SIOCSIFADDR, "SIOCSIFADDR", m_files->getIpAddrKey(), "ip address", &address);
    setAndStore(mask, SIOCSIFNETMASK, "SIOCSIFNETMASK", m_files->getNetmaskKey(), "netmask", &netmask);

    // An empty address or netmask is not set: the broadcast and network
    // addresses follow the interface's own.
    if (effective(ip, SIOCGIFADDR, &address) && effective(mask, SIOCGIFNETMASK, &netmask)) {
        in_addr broadcast {}, net {};
        broadcast.s_addr = address.s_addr | ~netmask.s_addr;
        net.s_addr = address.s_addr & netmask.s_addr;
        char text[INET_ADDRSTRLEN];
        if (!setAddress(SIOCSIFBRDADDR, "SIOCSIFBRDADDR", broadcast))
            fail();
        if (!replace(ifcfg(), m_files->getBroadcastKey(), ::inet_ntop(AF_INET, &broadcast, text, sizeof text)))
            fail();
        if (!replace(ifcfg(), m_files->getNetworkKey(), ::inet_ntop(AF_INET, &net, text, sizeof text)))
            fail();
    } else {
        kvLogError(logger(), "kvIpConfigSet: ERROR no broadcast or network address for %s without address and netmask",
            m_name);
        fail();
    }

    if (*gateway) {
        in_addr gw {};
        if (!dotted(gateway, &gw)) {
            kvLogError(logger(), "kvIpConfigSet: ERROR refused gateway [%s]; not a dotted IPv4 address", gateway);
            fail();
        } else if (!replace(ifcfg(), m_files->getGatewayKey(), gateway)) {
            if (!replace(network(), m_files->getGatewayKey(), gateway))
                fail();
            else if (m_files->getGatewayDevKey() && !replace(network(), m_files->getGatewayDevKey(), m_name))
                fail();
        }
    }
}

void Apply::dhcpAddressing()
{
    const char* boot = m_files->getBootProtoKey();
    std::string staticKey = str(boot) + str(m_files->getStaticValue());
    if (!boot || !ReplaceLine(ifcfg(), m_name, staticKey, str(boot) + str(m_files->getDhcpValue()), true))
        return; // already DHCP

    auto clear = [&](const char* path, const char* key) { return key && ReplaceLine(path, m_name, key, key, false); };
    errno = 0;
    if (!clear(ifcfg(), m_files->getIpAddrKey())) {
        kvLogError(logger(), "kvIpConfigSet: Error clearing ip address [%s] in file [%s]; errno[%s]",
            str(m_files->getIpAddrKey()).c_str(), str(ifcfg()).c_str(), std::strerror(errno));
        fail();
    }
    errno = 0;
    if (!clear(ifcfg(), m_files->getNetmaskKey())) {
        kvLogError(logger(), "kvIpConfigSet: Error clearing netmask [%s] in file [%s]; errno[%s]",
            str(m_files->getNetmaskKey()).c_str(), str(ifcfg()).c_str(), std::strerror(errno));
        fail();
    }
    if (!clear(ifcfg(), m_files->getBroadcastKey()))
        fail();
    if (!clear(ifcfg(), m_files->getNetworkKey()))
        fail();
    if (!clear(ifcfg(), m_files->getGatewayKey())) {
        if (!clear(network(), m_files->getGatewayKey()))
            fail();
        else if (const char* dev = m_files->getGatewayDevKey())
            if (!clear(ifcfg(), dev) && !clear(network(), dev))
                fail();
    }
}

} // namespace

void kvChildReaper(int)
{
    int saved = errno;
    for (std::atomic<int>& slot : g_adopted) {
        int pid = slot.load();
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid)
            slot.store(0);
    }
    errno = saved;
}

bool kvChildReaperAdopt(int pid)
{
    for (std::atomic<int>& slot : g_adopted) {
        int free = 0;
        if (slot.compare_exchange_strong(free, pid))
            return true;
    }
    return false;
}

void kvChildReaperInstall()
{
    struct sigaction current { };
    if (::sigaction(SIGCHLD, nullptr, &current) != 0 || current.sa_handler != SIG_DFL
        || (current.sa_flags & SA_SIGINFO))
        return; // someone else's handler stays
    struct sigaction reaper { };
    reaper.sa_handler = kvChildReaper;
    sigemptyset(&reaper.sa_mask);
    reaper.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    ::sigaction(SIGCHLD, &reaper, nullptr);
}

int kvIpConfigSet(IpConfig* settings, const char* interfaceName, NetworkFiles* files)
{
    if (!files) {
        kvLogError(logger(), "kvIpConfigSet: ERROR; pNetworkFiles == NULL");
        files = RedHatNetworkFiles::defaultFiles();
    }
    if (!settings) {
        kvLogError(logger(), "kvIpConfigSet: ERROR; pNewSettings == NULL");
        return -1;
    }
    if (!kvNetInterfaceNameValid(interfaceName)) {
        kvLogError(
            logger(), "kvIpConfigSet: ERROR refused interface name [%s]", interfaceName ? interfaceName : "(null)");
        return -1;
    }
    settings->ipAddress[sizeof settings->ipAddress - 1] = '\0';
    settings->netmask[sizeof settings->netmask - 1] = '\0';
    settings->gateway[sizeof settings->gateway - 1] = '\0';
    return Apply(settings, interfaceName, files).run();
}
