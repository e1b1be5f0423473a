/*
 * Builds an ifconfig-style text for one interface from two kernel sources: getifaddrs for the IPv4
 * address and the traffic counters, and ioctl requests on one socket for flags, MTU, metric, queue
 * length and hardware address. Both are gathered before the text is started, except the hardware
 * address, which is queried while the link line is written. If the flags or the address list can't
 * be read, the result is empty; a failed later query only changes its own part of the text.
 */
#include "kv/net/kvInterfaceReport.h"

#include "kv/net/kvNetSocketFd.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

struct Counters {
    uint64_t rxPackets = 0, rxErrors = 0, rxDropped = 0, rxOverruns = 0, rxFrame = 0;
    uint64_t txPackets = 0, txErrors = 0, txDropped = 0, txOverruns = 0, txCarrier = 0;
    uint64_t collisions = 0, rxBytes = 0, txBytes = 0;
};

// Texts stay empty until filled, and an empty broadcast text later leaves out the "Bcast:" part.
struct Address {
    bool present = false;
    char address[INET_ADDRSTRLEN] = "";
    char broadcast[INET_ADDRSTRLEN] = "";
    char mask[INET_ADDRSTRLEN] = "";
};

// Leaves the target unchanged when the address is null or not IPv4.
void text(const sockaddr* from, char (&to)[INET_ADDRSTRLEN])
{
    if (from && from->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(from)->sin_addr, to, sizeof to);
}

// The first IPv4 address and the link's counters, as the tool shows them.
bool readAddresses(const char* name, Counters& counters, Address& address)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs returns one entry per address, so a name can occur several times, and
        // ifa_addr may be null.
        if (!entry->ifa_name || std::strcmp(entry->ifa_name, name) != 0 || !entry->ifa_addr)
            continue;
        found = true;
        // The AF_PACKET entry is the one that carries the link statistics in ifa_data.
        if (entry->ifa_addr->sa_family == AF_PACKET && entry->ifa_data) {
            const auto* s = static_cast<const rtnl_link_stats*>(entry->ifa_data);
            // The values are assigned by position, so this order must match the field order of
            // Counters; the fifo errors become the overruns.
            counters = { s->rx_packets, s->rx_errors, s->rx_dropped, s->rx_fifo_errors, s->rx_frame_errors,
                s->tx_packets, s->tx_errors, s->tx_dropped, s->tx_fifo_errors, s->tx_carrier_errors, s->collisions,
                s->rx_bytes, s->tx_bytes };
        } else if (entry->ifa_addr->sa_family == AF_INET && !address.present) {
            address.present = true;
            text(entry->ifa_addr, address.address);
            // ifa_broadaddr shares its storage with the point-to-point peer address, so it is a
            // broadcast address only when this flag is set.
            if (entry->ifa_flags & IFF_BROADCAST)
                text(entry->ifa_broadaddr, address.broadcast);
            text(entry->ifa_netmask, address.mask);
        }
    }
    ::freeifaddrs(list);
    return found;
}

void append(std::string& out, const char* format, auto... values)
{
    char line[160];
    // snprintf returns the length the full text would have had, so a longer line is cut to the 159
    // characters that were really written.
    const int n = std::snprintf(line, sizeof line, format, values...);
    if (n > 0)
        out.append(line, std::size_t(n) < sizeof line ? std::size_t(n) : sizeof line - 1);
}

// "1.1 MiB", as the tool rounds a byte count for the eye.
void appendBytes(std::string& out, uint64_t bytes)
{
    static constexpr const char* c_units[] = { "", "Ki", "Mi", "Gi", "Ti", "Pi" };
    double value = double(bytes);
    std::size_t unit = 0;
    // 1153434 bytes divide to 1126.4 and then to 1.1, giving "(1.1 MiB)"; 500 bytes stay "(500.0
    // B)". The unit check stops at the last entry, so huge counts remain in Pi.
    while (value >= 1024.0 && unit + 1 < std::size(c_units)) {
        value /= 1024.0;
        ++unit;
    }
    append(out, "(%.1f %sB)", value, c_units[unit]);
}

} // namespace

std::string kvInterfaceReport(const char* name)
{
    ifreq request;
    KvNetSocketFd sock;
    if (!sock.valid() || !kvNetIfreq(request, name) || ::ioctl(sock.get(), SIOCGIFFLAGS, &request) != 0)
        return {};
    // ifr_flags is a signed short; the mask keeps a set top bit from spreading into the upper
    // half. The value is copied now because the next query overwrites the request.
    const unsigned flags = unsigned(request.ifr_flags) & 0xffffu;
    Counters counters;
    Address address;
    if (!readAddresses(name, counters, address))
        return {};
    // The replies share one union inside the request, so each query starts from a cleared request
    // with the name set again, and its result must be read before the next query.
    auto query = [&](unsigned long what) {
        kvNetIfreq(request, name);
        return ::ioctl(sock.get(), what, &request) == 0;
    };
    const int mtu = query(SIOCGIFMTU) ? request.ifr_mtu : 0;
    const int metric = query(SIOCGIFMETRIC) ? request.ifr_metric : 0;
    const int queueLength = query(SIOCGIFTXQLEN) ? request.ifr_qlen : 0;

    std::string out;
    // The name is padded or cut to nine characters, which keeps the first column aligned.
    append(out, "%-9.9s ", name);
    if (query(SIOCGIFHWADDR) && request.ifr_hwaddr.sa_family == ARPHRD_ETHER) {
        const auto* mac = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
        append(out, "Link encap:Ethernet  HWaddr %02X:%02X:%02X:%02X:%02X:%02X  \n", mac[0], mac[1], mac[2], mac[3],
            mac[4], mac[5]);
    } else if (request.ifr_hwaddr.sa_family == ARPHRD_LOOPBACK || (flags & IFF_LOOPBACK)) {
        // This branch still reads the hardware type left in the request by the query above, so no
        // other query may come between them.
        out += "Link encap:Local Loopback  \n";
    } else {
        out += "Link encap:UNSPEC  \n";
    }
    if (address.present) {
        append(out, "          inet addr:%s  ", address.address);
        if (address.broadcast[0])
            append(out, "Bcast:%s  ", address.broadcast);
        append(out, "Mask:%s\n", address.mask);
    }

    static constexpr struct {
        unsigned flag;
        const char* word;
    } c_flags[] = { { IFF_UP, "UP" }, { IFF_BROADCAST, "BROADCAST" }, { IFF_DEBUG, "DEBUG" },
        { IFF_LOOPBACK, "LOOPBACK" }, { IFF_POINTOPOINT, "POINTOPOINT" }, { IFF_NOTRAILERS, "NOTRAILERS" },
        { IFF_RUNNING, "RUNNING" }, { IFF_NOARP, "NOARP" }, { IFF_PROMISC, "PROMISC" }, { IFF_ALLMULTI, "ALLMULTI" },
        { IFF_SLAVE, "SLAVE" }, { IFF_MASTER, "MASTER" }, { IFF_MULTICAST, "MULTICAST" }, { IFF_DYNAMIC, "DYNAMIC" } };
    out += "          ";
    bool any = false;
    for (const auto& f : c_flags)
        if (flags & f.flag) {
            out += f.word;
            out += ' ';
            any = true;
        }
    if (!any)
        out += "[NO FLAGS] ";
    // A metric of 0, which also stands for a failed query, is shown as 1.
    append(out, " MTU:%d  Metric:%d\n", mtu, metric ? metric : 1);
    append(out,
        "          RX packets:%" PRIu64 " errors:%" PRIu64 " dropped:%" PRIu64 " overruns:%" PRIu64 " frame:%" PRIu64
        "\n",
        counters.rxPackets, counters.rxErrors, counters.rxDropped, counters.rxOverruns, counters.rxFrame);
    append(out,
        "          TX packets:%" PRIu64 " errors:%" PRIu64 " dropped:%" PRIu64 " overruns:%" PRIu64 " carrier:%" PRIu64
        "\n",
        counters.txPackets, counters.txErrors, counters.txDropped, counters.txOverruns, counters.txCarrier);
    append(out, "          collisions:%" PRIu64 " txqueuelen:%d \n", counters.collisions, queueLength);
    append(out, "          RX bytes:%" PRIu64 " ", counters.rxBytes);
    appendBytes(out, counters.rxBytes);
    append(out, "  TX bytes:%" PRIu64 " ", counters.txBytes);
    appendBytes(out, counters.txBytes);
    out += "\n\n";
    return out;
}
