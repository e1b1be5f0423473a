// The system-call helper that the demo and the integration tests run beside
// the program (tools/src/syscall-helper), spoken to through the program's own
// proxy: what would change the machine is recorded, a command of its table
// runs from its words inside the system root, anything else is refused; the
// program never falls back to running a request itself.
#include "kv/KvSystemCallProxyInterface.h"
#include "kv/kvHostAction.h"
#include "kv/kvShellQuote.h"
#include "support/KvTestUtil.h"
#include "support/ReadyPeer.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

KvSystemCallProxyInterface* proxy()
{
    return KvSystemCallProxyInterface::getInstance();
}

struct HelperRow {
    const char* name;
    // The request, with the root's path.
    std::function<int(const std::string& root)> call;
    int result;
    // A line the record of actions holds afterwards (empty: none).
    const char* recorded;
    // A file of the root that is there afterwards, and one that is not.
    const char* present;
    const char* absent;
};

inline void PrintTo(const HelperRow& row, std::ostream* os)
{
    *os << row.name;
}

std::string quoted(const std::string& root, const char* path)
{
    return kvShellQuote(root + path);
}

class SystemCallHelper : public SysRootTest, public ::testing::WithParamInterface<HelperRow> { };

TEST_P(SystemCallHelper, TakesTheRequestAsItsTableSays)
{
    const HelperRow& row = GetParam();
    sysroot.write("/tmp/victim", "x");
    sysroot.write("/var/log/kept", "x");
    sysroot.write("/loose", "x");
    ReadyPeer helper("zev-syscall-helper", {});
    ASSERT_TRUE(helper.ready());
    // What the proxy says goes to standard output.
    ::testing::internal::CaptureStdout();
    const int result = row.call(sysroot.root());
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(said.find("Fallback to native sys call"), std::string::npos) << said;
    const std::string actions = sysroot.exists(c_kvHostActionLog) ? sysroot.read(c_kvHostActionLog) : "";
    if (*row.recorded)
        EXPECT_NE(actions.find(row.recorded), std::string::npos) << actions;
    else
        EXPECT_EQ(actions, "");
    EXPECT_TRUE(sysroot.exists(row.present));
    EXPECT_FALSE(sysroot.exists(row.absent));
}

INSTANTIATE_TEST_SUITE_P(Requests, SystemCallHelper,
    ::testing::Values(
        // Changes the machine: recorded, answered as done.
        HelperRow { "InterfaceUpIsRecorded", [](const std::string&) { return proxy()->ifUp("eth0"); }, 0, " ifup eth0",
            "/var/log/kept", "/nothing" },
        HelperRow { "UdevIsRecorded",
            [](const std::string&) {
                return proxy()->systemCall("/usr/sbin/udevadm trigger --subsystem-match=sound", true, 30);
            },
            0, " /usr/sbin/udevadm trigger --subsystem-match=sound", "/var/log/kept", "/nothing" },
        // A command of the table, inside the root: run from its words.
        HelperRow { "RemovalInsideTheRootRuns",
            [](const std::string& root) {
                return proxy()->systemCall(("rm -rf " + quoted(root, "/tmp/victim")).c_str(), true, 30);
            },
            0, "", "/var/log/kept", "/tmp/victim" },
        HelperRow { "ATestOfAMissingFileRunsAndFails",
            [](const std::string& root) {
                return proxy()->systemCall(("test -e " + quoted(root, "/nothing")).c_str(), true, 30);
            },
            1 << 8, "", "/var/log/kept", "/nothing" },
        // The statistics page's report of an interface, into a file of the root.
        HelperRow { "AReportIntoAFileOfTheRootRuns",
            [](const std::string& root) {
                return proxy()->systemCall(("ifconfig lo > " + quoted(root, "/var/ips")).c_str(), true, 30);
            },
            0, "", "/var/ips", "/nothing" },
        // A quoted word stays one argument: a shell would find the file and
        // run "true" after it; the helper looks for a file of that name.
        HelperRow { "AQuotedWordIsOneArgument",
            [](const std::string& root) {
                return proxy()->systemCall(("test -e " + kvShellQuote(root + "/var/log/kept;true")).c_str(), true, 30);
            },
            1 << 8, "", "/var/log/kept", "/nothing" },
        // Outside the root, or not of the table: refused.
        HelperRow { "APathOutsideTheRootIsRefused",
            [](const std::string&) { return proxy()->systemCall("ls /", true, 30); }, -1, "", "/var/log/kept",
            "/nothing" },
        HelperRow { "ARemovalOutsideTheRootIsRecordedNotRun",
            [](const std::string& root) {
                return proxy()->systemCall(("rm -rf " + quoted(root, "/../outside")).c_str(), true, 30);
            },
            0, "/../outside", "/var/log/kept", "/nothing" },
        HelperRow { "ALinkOutOfTheRootIsRefused",
            [](const std::string& root) {
                ::symlink("/etc", (root + "/tmp/out").c_str());
                return proxy()->systemCall(("cat " + quoted(root, "/tmp/out/hostname")).c_str(), true, 30);
            },
            -1, "", "/tmp/out", "/nothing" },
        // A name without a folder is one of the root's, never of the
        // folder the helper was started in; what names ".." is the
        // machine's, recorded.
        HelperRow { "ANameWithoutAFolderIsTheRoots",
            [](const std::string&) { return proxy()->systemCall("rm -f loose", true, 30); }, 0, "", "/var/log/kept",
            "/loose" },
        HelperRow { "ARemovalOfTheParentFolderIsRecordedNotRun",
            [](const std::string&) { return proxy()->systemCall("rm -rf ..", true, 30); }, 0, " rm -rf ..", "/loose",
            "/nothing" },
        HelperRow { "ACopyOfTheParentFolderIsRecordedNotRun",
            [](const std::string&) { return proxy()->systemCall("cp -r .. copy", true, 30); }, 0, " cp -r .. copy",
            "/loose", "/copy" },
        HelperRow { "AProgramNotInTheTableIsRefused",
            [](const std::string&) { return proxy()->systemCall("uname -a", true, 30); }, -1, "", "/var/log/kept",
            "/nothing" },
        HelperRow { "TwoCommandsAreRefused",
            [](const std::string& root) {
                return proxy()->systemCall(
                    ("test -e " + quoted(root, "/var/log/kept") + " && rm -rf " + quoted(root, "/var/log/kept"))
                        .c_str(),
                    true, 30);
            },
            -1, "", "/var/log/kept", "/nothing" }),
    [](const ::testing::TestParamInfo<HelperRow>& info) { return std::string(info.param.name); });

} // namespace
