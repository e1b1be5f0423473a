// The interface report in the tool's words, read in a namespace the test
// makes: a veth link with the address, hardware address, MTU and queue
// length the test gives it, and the namespace's loopback.
#include "NetNamespace.h"
#include "kv/net/kvInterfaceReport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A final newline adds no extra element, so an empty last element means that the text ends with a
// blank line.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Broadcasts leave without an address resolution first.
void sendBroadcasts(int count)
{
    // The kernel refuses a datagram to a broadcast address unless SO_BROADCAST is set on the
    // socket. The target is the broadcast address of the /24 network that the test gives to eth0.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    ::inet_pton(AF_INET, "192.168.77.255", &to.sin_addr);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(::sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
    ::close(fd);
}

TEST(InterfaceReport, ReadsTheLinkAsTheToolPrintsIt)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "add", "eth0", "address", "00:60:35:12:34:5e", "mtu", "1400", "txqueuelen", "77",
        "type", "veth", "peer", "name", "eth0p" }));
    ASSERT_TRUE(ns.ip({ "addr", "add", "192.168.77.20/24", "brd", "+", "dev", "eth0" }));
    // A veth link has a carrier only when both ends are up, so the peer is raised too.
    ASSERT_TRUE(ns.ip({ "link", "set", "eth0p", "up" }));
    ASSERT_TRUE(ns.ip({ "link", "set", "eth0", "up" }));
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    std::string wired, loopback, none, quoted;
    // The reports must be taken inside the namespace, where eth0 is the link made above. The
    // strings are filled by reference and checked afterwards.
    ASSERT_TRUE(ns.run([&] {
        // Sending before the report gives the transmit counter a known lower bound. The kernel may
        // send packets of its own, so the count is compared with "at least 3".
        sendBroadcasts(3);
        wired = kvInterfaceReport("eth0");
        loopback = kvInterfaceReport("lo");
        none = kvInterfaceReport("nosuch0");
        quoted = kvInterfaceReport("eth0;reboot");
    }));

    const std::vector<std::string> w = lines(wired);
    ASSERT_EQ(w.size(), 8u) << wired;
    // The name is padded to ten columns, the hardware address is printed in capitals although it
    // was given in small letters, and the two trailing blanks belong to the line.
    EXPECT_EQ(w[0], "eth0      Link encap:Ethernet  HWaddr 00:60:35:12:34:5E  ");
    EXPECT_EQ(w[1], "          inet addr:192.168.77.20  Bcast:192.168.77.255  Mask:255.255.255.0");
    // RUNNING follows the carrier state, so the pattern accepts the line with or without it.
    EXPECT_TRUE(std::regex_match(w[2], std::regex("          UP BROADCAST (RUNNING )?MULTICAST  MTU:1400  Metric:1")))
        << w[2];
    EXPECT_TRUE(
        std::regex_match(w[3], std::regex("          RX packets:[0-9]+ errors:0 dropped:[0-9]+ overruns:0 frame:0")))
        << w[3];
    std::smatch sent;
    ASSERT_TRUE(std::regex_match(
        w[4], sent, std::regex("          TX packets:([0-9]+) errors:0 dropped:[0-9]+ overruns:0 carrier:0")))
        << w[4];
    EXPECT_GE(std::stoul(sent[1]), 3u);
    EXPECT_EQ(w[5], "          collisions:0 txqueuelen:77 ");
    // The amount in brackets has one decimal and a unit of B, KiB or MiB, as in "512 (512.0 B)".
    EXPECT_TRUE(std::regex_match(w[6],
        std::regex("          RX bytes:[0-9]+ \\([0-9]+\\.[0-9] (|Ki|Mi)B\\)  TX bytes:[0-9]+ \\([0-9]+\\.[0-9] "
                   "(|Ki|Mi)B\\)")))
        << w[6];
    EXPECT_EQ(w[7], "");

    const std::vector<std::string> l = lines(loopback);
    ASSERT_EQ(l.size(), 8u) << loopback;
    EXPECT_EQ(l[0], "lo        Link encap:Local Loopback  ");
    // Loopback is no broadcast interface, so the Bcast field is left out.
    EXPECT_EQ(l[1], "          inet addr:127.0.0.1  Mask:255.0.0.0");
    EXPECT_EQ(l[2], "          UP LOOPBACK RUNNING  MTU:65536  Metric:1");

    EXPECT_EQ(none, "");
    // The name is taken whole: although eth0 exists, "eth0;reboot" matches no interface and gives
    // an empty report.
    EXPECT_EQ(quoted, "");
}

} // namespace
