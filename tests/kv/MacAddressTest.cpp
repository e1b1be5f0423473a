#include "kv/net/kvMacAddress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sched.h>
#include <thread>

TEST(MacAddress, LoopbackHasAnAllZeroAddress)
{
    unsigned char mac[6] = { 1, 1, 1, 1, 1, 1 };
    ASSERT_EQ(kvMacAddressGet(mac, "lo"), 0);
    for (unsigned char b : mac)
        EXPECT_EQ(b, 0);
}

TEST(MacAddress, UnknownOrOverlongNamesFail)
{
    unsigned char mac[6];
    EXPECT_EQ(kvMacAddressGet(mac, "nosuchif0"), -1);
    EXPECT_EQ(kvMacAddressGet(mac, "abcdefghijklmnop"), -1);
    EXPECT_EQ(kvMacAddressGet(mac, nullptr), -1);
}

TEST(MacAddress, ReadsTheAddressOfAnInterface)
{
    // A network namespace of this thread alone, with a link of a known
    // address; it goes when the thread ends.
    int result = -2;
    unsigned char mac[6] = {};
    bool haveLink = false;
    std::thread([&] {
        if (unshare(CLONE_NEWNET) != 0)
            return;
        haveLink = std::system("ip link add zevmac0 type veth peer name zevmac1 2>/dev/null && "
                               "ip link set zevmac0 address 02:11:22:33:44:55")
            == 0;
        if (haveLink)
            result = kvMacAddressGet(mac, "zevmac0");
    }).join();
    if (!haveLink)
        GTEST_SKIP() << "cannot make a network namespace with a veth link here";
    ASSERT_EQ(result, 0);
    const unsigned char expected[6] = { 0x02, 0x11, 0x22, 0x33, 0x44, 0x55 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mac[i], expected[i]);
}
