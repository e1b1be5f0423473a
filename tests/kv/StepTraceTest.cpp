// The step marks land in the file the environment names, one line a mark, in
// the order the threads reached them, on the monotonic clock.
#include "kv/kvStepTrace.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

long long monotonicNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class StepTrace : public SysRootTest { };

TEST_F(StepTrace, MarksAreLinesOfNameAndMonotonicTime)
{
    // Before the start nothing is written anywhere.
    kvStepMark(KvStep::Received);
    const std::string path = sysroot.path("/steps");
    ::setenv("ZEV_STEP_TRACE", path.c_str(), 1);
    kvStepTraceStart();
    ::unsetenv("ZEV_STEP_TRACE");
    const long long before = monotonicNs();
    kvStepMark(KvStep::Parsed);
    kvStepMark(KvStep::Panned);
    const long long after = monotonicNs();

    std::ifstream in(path);
    std::vector<std::string> names;
    long long last = before;
    std::string name;
    long long ns = 0;
    while (in >> name >> ns) {
        names.push_back(name);
        EXPECT_GE(ns, last);
        EXPECT_LE(ns, after);
        last = ns;
    }
    EXPECT_EQ(names, (std::vector<std::string> { "parsed", "panned" }));
}

} // namespace
