// A SIP registration that fails is told at the default level: one error line
// that names the registrar and what happened (no answer, refused with its
// code, a name that does not resolve), once per change, not at every retry.
// zev runs in a network namespace of the test's own, its proxy a silent
// socket, SIPp refusing with 403, a name nobody resolves, or one that
// dnsmasq learns only after the first look-ups.
#include "SipStackFixture.h"
#include "SipUdpPeer.h"
#include "ZevSipSupport.h"

#include "support/NetNamespace.h"

#include "kv/KvChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The registrar's line as the default level shows it.
std::string reportLine(const std::string& registrar, const std::string& what)
{
    return "(zev.sip/ERROR) SIP registration with " + registrar + " failed: " + what;
}

class ZevSipRegistration : public ZevSipTest {
protected:
    // zev registers through the proxy in a namespace of its own; the body
    // runs there, then zev is stopped.
    void inNamespace(const std::function<void(ZevLinkDeadline& deadline)>& body)
    {
        NetNamespace ns;
        NETNS_OR_SKIP(ns);
        ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
        const bool entered = ns.run([&] {
            ZevLinkDeadline deadline(std::chrono::milliseconds(200000));
            body(deadline);
            stopZev(deadline);
        });
        EXPECT_TRUE(entered);
    }
    // zev with SIP toward the proxy, its link kept alive by the master past
    // the panel's silence time-out (a link that drops restarts SIP too).
    void startKeptOnline(uint16_t port, ZevLinkDeadline& deadline, const std::string& address = "127.0.0.1")
    {
        startWithSip(port, deadline, address);
        ASSERT_FALSE(HasFatalFailure());
        ask("net-keepalive interval=5000");
    }
};

// Each REGISTER waits out its 32 s without an answer, then the service
// starts over ("SipPollThread - Restart"): the line comes with the first,
// the second adds none.
TEST_F(ZevSipRegistration, AProxyThatDoesNotAnswerIsToldOnce)
{
    inNamespace([&](ZevLinkDeadline& deadline) {
        SipUdpPeer proxy;
        startKeptOnline(proxy.port(), deadline);
        ASSERT_FALSE(HasFatalFailure());
        const std::string line = reportLine("127.0.0.1:" + std::to_string(proxy.port()), "no answer");
        EXPECT_TRUE(waitOutput(line, testDeadlineMs(60000))) << output();
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(60000));
        while (Clock::now() < end && count("SipPollThread - Restart") < 2)
            std::this_thread::sleep_for(c_sipPollInterval);
        EXPECT_EQ(count("SipPollThread - Restart"), 2) << output();
        EXPECT_EQ(count(line), 1) << output();
    });
}

// SIPp refuses every REGISTER with 403; the panel tries again after five
// seconds: the line comes once, the third REGISTER adds none, and the SIP
// stack holds as much after each retry as after the first.
TEST_F(ZevSipRegistration, AProxyThatRefusesIsToldOnceWithItsCode)
{
    inNamespace([&](ZevLinkDeadline& deadline) {
        const std::string scenario = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"refuse\">\n"
                                     "<recv request=\"REGISTER\" />\n<send><![CDATA[\nSIP/2.0 403 Forbidden\n"
                                     "[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]r[call_number]\n[last_Call-ID:]\n"
                                     "[last_CSeq:]\nContent-Length: 0\n\n]]></send>\n</scenario>\n";
        SippRun proxy(scenario, { "-m", "10", "-timeout", "90s" });
        startKeptOnline(proxy.port(), deadline);
        ASSERT_FALSE(HasFatalFailure());
        const std::string line = reportLine("127.0.0.1:" + std::to_string(proxy.port()), "refused with 403");
        EXPECT_TRUE(waitOutput(line, testDeadlineMs(20000))) << proxy.messages() << output();
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(30000));
        while (Clock::now() < end && proxy.received("REGISTER ") < 3)
            std::this_thread::sleep_for(c_sipPollInterval);
        EXPECT_GE(proxy.received("REGISTER "), 3) << proxy.messages();
        EXPECT_EQ(count(line), 1) << output();
        // The stack's holdings, told whenever a pass changed them: the one
        // registration's dialog and transaction, and the same heap after
        // every refusal and retry (a leak would add a line each time).
        const std::string log = output();
        std::vector<std::string> stats;
        for (size_t at = log.find("SIP stats: "); at != std::string::npos; at = log.find("SIP stats: ", at + 1))
            stats.push_back(log.substr(at, log.find('\n', at) - at));
        ASSERT_EQ(stats.size(), 1u) << output();
        EXPECT_NE(stats[0].find(", dialog 1 tact 1"), std::string::npos) << stats[0];
    });
}

// A proxy by a name that does not resolve is a condition of the site: its
// one line, and no fatal report with a source line.
TEST_F(ZevSipRegistration, AProxyByANameThatDoesNotResolveIsToldOnceAndIsNoFatalError)
{
    inNamespace([&](ZevLinkDeadline& deadline) {
        startKeptOnline(5060, deadline, "registrar.invalid");
        ASSERT_FALSE(HasFatalFailure());
        const std::string line = reportLine("registrar.invalid:5060", "the name does not resolve");
        EXPECT_TRUE(waitOutput(line, testDeadlineMs(20000))) << output();
        EXPECT_EQ(count(line), 1) << output();
        EXPECT_EQ(count("!!!FATAL ERR"), 0) << output();
        EXPECT_EQ(count("ZTSIP_ServiceCreate error"), 0) << output();
    });
}

// How a registrar's name comes to resolve only after the panel started: the
// name server is there but learns the name later (its first answers refuse
// it), or the name server itself comes later (the resolver configuration
// names none at first, as before a DHCP lease).
struct LateNameRow {
    const char* name;
    bool serverFirst;
    // What each failed attempt leaves in zev's log once it has failed.
    const char* failed;
};

class ZevSipLateName : public ZevSipRegistration, public ::testing::WithParamInterface<LateNameRow> { };

// The panel registers on its own once the name resolves, with no settings
// change and its master link kept up.
TEST_P(ZevSipLateName, IsLookedUpAgainAndRegisters)
{
    if (!std::filesystem::exists("/usr/sbin/dnsmasq"))
        GTEST_SKIP() << "dnsmasq is not installed (tools/deps/net.txt)";
    const LateNameRow& row = GetParam();
    inNamespace([&](ZevLinkDeadline& deadline) {
        if (row.serverFirst)
            sysroot.write("/etc/resolv.conf", "nameserver 127.0.0.1\n");
        sysroot.write("/tmp/names", row.serverFirst ? "" : "127.0.0.1 registrar.test\n");
        const std::string dnsLog = sysroot.path("/var/dnsmasq.log");
        auto dns = KvChildProcess::spawn({ "/usr/sbin/dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--no-hosts",
            "--no-resolv", "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53", "--pid-file", "--user=root",
            "--group=root", "--local=/test/", "--addn-hosts=" + sysroot.path("/tmp/names"), "--log-queries",
            "--log-facility=" + dnsLog });
        ASSERT_TRUE(dns);
        const auto started = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
        while (Clock::now() < started && sysroot.read("/var/dnsmasq.log").find("started") == std::string::npos)
            std::this_thread::sleep_for(c_sipPollInterval);
        ASSERT_NE(sysroot.read("/var/dnsmasq.log").find("started"), std::string::npos)
            << sysroot.read("/var/dnsmasq.log");
        const std::string scenario = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"grant\">\n"
                                     "<recv request=\"REGISTER\" />\n<send><![CDATA[\nSIP/2.0 200 OK\n"
                                     "[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]r[call_number]\n[last_Call-ID:]\n"
                                     "[last_CSeq:]\n[last_Contact:];expires=3600\nExpires: 3600\n"
                                     "Content-Length: 0\n\n]]></send>\n</scenario>\n";
        SippRun registrar(scenario, { "-m", "1", "-timeout", "150s" });
        startKeptOnline(registrar.port(), deadline, "registrar.test");
        ASSERT_FALSE(HasFatalFailure());
        const std::string unresolved
            = reportLine("registrar.test:" + std::to_string(registrar.port()), "the name does not resolve");
        ASSERT_TRUE(waitOutput(unresolved, testDeadlineMs(30000))) << sysroot.read("/var/dnsmasq.log") << output();
        // The master's connection restarts the service too: the name comes
        // to resolve only once that restart has failed as well, so that
        // nothing but the panel's own retry can find it.
        ASSERT_TRUE(waitOutput("Reconnecting SIP Gateway", testDeadlineMs(30000))) << output();
        const auto failedTwice = Clock::now() + std::chrono::milliseconds(testDeadlineMs(30000));
        while (Clock::now() < failedTwice && count(row.failed) < 2)
            std::this_thread::sleep_for(c_sipPollInterval);
        ASSERT_GE(count(row.failed), 2) << output();
        if (row.serverFirst) {
            sysroot.write("/tmp/names", "127.0.0.1 registrar.test\n");
            ASSERT_EQ(::kill(dns->pid(), SIGHUP), 0);
        } else {
            sysroot.write("/etc/resolv.conf", "nameserver 127.0.0.1\n");
        }
        EXPECT_TRUE(waitOutput("REGISTRATION COMPLETE", testDeadlineMs(90000)))
            << registrar.messages() << sysroot.read("/var/dnsmasq.log") << output();
        EXPECT_EQ(count(unresolved), 1) << output();
    });
}

// Without a name server the service is not made at all; the configuration
// is read before "SipEnabled. Initializing", so that line marks an attempt
// that has already failed.
INSTANTIATE_TEST_SUITE_P(Rows, ZevSipLateName,
    ::testing::Values(LateNameRow { "NameLearntLater", true, "ZTSIP Service DNS Failure" },
        LateNameRow { "NameServerComesLater", false, "SipEnabled. Initializing" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
