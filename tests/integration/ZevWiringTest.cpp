// Every service the build provides is installed in the running program: zev
// on the demo's root reports its seams once it is up, and none that the build
// has is left at its default.
#include "ZevProcess.h"
#include "support/ExamplesRoot.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds c_ReportDeadline { 30 };
constexpr const char* c_ReportTag = "ProgramWiring::report ";

// A loopback port free now, so that parallel runs do not share 5900.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// "name=state, name=state" after the tag, up to the end of its line, on
// every line of the report.
std::map<std::string, std::string> seamsOf(const std::string& output)
{
    std::map<std::string, std::string> seams;
    for (std::size_t at = output.find(c_ReportTag); at != std::string::npos; at = output.find(c_ReportTag, at + 1)) {
        const std::size_t start = at + std::string(c_ReportTag).size();
        const std::size_t lineEnd = output.find('\n', start);
        if (lineEnd == std::string::npos)
            break; // still being written
        std::istringstream list(output.substr(start, lineEnd - start));
        std::string item;
        while (std::getline(list, item, ',')) {
            item.erase(0, item.find_first_not_of(' '));
            const std::size_t equals = item.find('=');
            if (equals != std::string::npos)
                seams[item.substr(0, equals)] = item.substr(equals + 1);
        }
    }
    return seams;
}

class ZevWiring : public SysRootTest {
protected:
    void SetUp() override
    {
        ZevProcess::prepareEnvironment(sysroot);
        ASSERT_EQ(installExamples(sysroot), "");
        const int port = freePort();
        ASSERT_GT(port, 0);
        std::string local = sysroot.read("/opt/qel/local.leq");
        const std::string from = "<webPort>5900</webPort>";
        const std::size_t at = local.find(from);
        ASSERT_NE(at, std::string::npos);
        local.replace(at, from.size(), "<webPort>" + std::to_string(port) + "</webPort>");
        sysroot.write("/opt/qel/local.leq", local);
    }

    std::string output() const { return sysroot.read(ZevProcess::c_outputFile); }
};

TEST_F(ZevWiring, EverySeamTheBuildHasIsInstalled)
{
    ZevProcess zev(sysroot, {});
    ASSERT_TRUE(zev.started());
    const std::vector<std::string> expected { "border styles", "key codes", "passcodes", "gestures", "page commands",
        "panel commands", "list commands", "web control", "profiles", "telnet", "sound", "annotation", "network page",
        "notify page", "sip", "intercom", "picture view", "desktop annotation", "zero config" };
    // The report takes several lines: wait until each named seam is out.
    const auto end = Clock::now() + c_ReportDeadline;
    std::map<std::string, std::string> seams;
    for (;;) {
        seams = seamsOf(output());
        if (std::all_of(expected.begin(), expected.end(), [&](const std::string& name) { return seams.count(name); }))
            break;
        ASSERT_LT(Clock::now(), end) << "no full report of the seams\n" << output();
        ASSERT_EQ(zev.wait(std::chrono::milliseconds(20)), -1) << "ended early:\n" << output();
    }
    for (const auto& [name, state] : seams)
        EXPECT_NE(state, "default") << name << " is built but not installed";
    for (const std::string& name : expected) {
        if (name != "zero config") {
            EXPECT_EQ(seams.at(name), "installed") << name;
        }
    }
    // A service of App that nothing provides yet is named, not hidden.
    EXPECT_EQ(seams.count("zero config") ? seams.at("zero config") : "missing", "not built");

    zev.signal(SIGTERM);
    EXPECT_EQ(zev.wait(c_ReportDeadline), 0) << output();
}

} // namespace
