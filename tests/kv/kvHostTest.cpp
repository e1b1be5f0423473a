#include "kv/kvHost.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

TEST(kvHost, DottedTextAndBack)
{
    EXPECT_EQ(kvInetAddr("10.1.2.3"), htonl(0x0a010203));
    EXPECT_EQ(kvInetAddr("255.255.255.255"), 0xffffffffu);
    EXPECT_EQ(kvInetAddr("not an address"), 0u);
    EXPECT_EQ(kvInetAddr(""), 0u);
    EXPECT_EQ(kvInetAddr(nullptr), 0u);

    char text[16];
    kvInetNtoa(htonl(0xc0a80001), text);
    EXPECT_STREQ(text, "192.168.0.1");
    kvInetNtoa(0xffffffffu, text);
    EXPECT_STREQ(text, "255.255.255.255");
    kvInetNtoa(1, nullptr);
}

TEST(kvHost, ResolveNamesAndNumbers)
{
    EXPECT_EQ(kvHostResolve("localhost"), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(kvHostResolve("127.0.0.1"), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(kvHostResolve("10.9.8.7"), htonl(0x0a090807));
    EXPECT_EQ(kvHostResolve(""), 0u);
    EXPECT_EQ(kvHostResolve(nullptr), 0u);
}

// An answer list as getaddrinfo would give it; it points into itself, so it
// is neither copied nor moved.
class Answers {
public:
    explicit Answers(const std::vector<uint32_t>& hostOrder)
    {
        for (uint32_t a : hostOrder) {
            sockaddr_in sin {};
            sin.sin_family = AF_INET;
            sin.sin_addr.s_addr = htonl(a);
            m_addrs.push_back(sin);
        }
        m_infos.resize(m_addrs.size());
        for (size_t i = 0; i < m_infos.size(); ++i) {
            m_infos[i].ai_family = AF_INET;
            m_infos[i].ai_addr = reinterpret_cast<sockaddr*>(&m_addrs[i]);
            m_infos[i].ai_addrlen = sizeof(sockaddr_in);
            m_infos[i].ai_next = i + 1 < m_infos.size() ? &m_infos[i + 1] : nullptr;
        }
    }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;
    const addrinfo* list() const { return m_infos.empty() ? nullptr : m_infos.data(); }

private:
    std::vector<sockaddr_in> m_addrs;
    std::vector<addrinfo> m_infos;
};

struct PickRow {
    const char* name;
    std::vector<uint32_t> answers; // host order
    uint32_t expected;
};

class HostPick : public ::testing::TestWithParam<PickRow> { };

TEST_P(HostPick, LoopbackGivesWay)
{
    Answers answers(GetParam().answers);
    EXPECT_EQ(kvHostPickAddress(answers.list()), htonl(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(kvHost, HostPick,
    ::testing::Values(PickRow { "FirstAnswer", { 0x0a000001, 0x0a000002 }, 0x0a000001 },
        PickRow { "LoopbackOnly", { 0x7f000001 }, 0x7f000001 },
        PickRow { "LoopbackThenAddress", { 0x7f000001, 0xc0a80105 }, 0xc0a80105 },
        PickRow { "RepeatedLoopbackThenAddress", { 0x7f000001, 0x7f000001, 0xc0a80105 }, 0xc0a80105 },
        PickRow { "AddressThenLoopback", { 0xc0a80105, 0x7f000001 }, 0xc0a80105 }, PickRow { "NoAnswer", {}, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(kvHost, HostName)
{
    char mine[256] = {};
    char expected[256] = {};
    ASSERT_EQ(kvHostNameGet(mine, sizeof mine), 0);
    ASSERT_EQ(::gethostname(expected, sizeof expected), 0);
    EXPECT_STREQ(mine, expected);
    EXPECT_EQ(kvHostNameGet(nullptr, 10), -1);
}

} // namespace
