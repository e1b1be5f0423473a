#include "base/LazyCalls.h"
#include "base/Logger.h"
#include "support/CategoryLogLines.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace {

#define ZEV_TEST_CALLS(X) X(zlibVersion, const char*, (), ())

ZEV_LAZY_LIBRARY(Zlib, ZEV_TEST_CALLS, "TestCalls::get", LogCat::Sip, "libz.so.1")
ZEV_LAZY_LIBRARY(Absent, ZEV_TEST_CALLS, "TestCalls::get", LogCat::Sip, "libzev-not-installed.so.0")

// The callers whose first call would take a missing library's zero for
// success ask whether the list is bound.
TEST(LazyCalls, ABoundListHandsOutTheCallsItBound)
{
    const Zlib* bound = ZlibBound();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(&ZlibCalls(), bound);
    EXPECT_NE(std::strchr(ZlibCalls().zlibVersion(), '.'), nullptr);
}

TEST(LazyCalls, AListWithoutItsFileIsNotBoundAndItsCallsAreNull)
{
    CategoryLogLines log("sip");
    EXPECT_EQ(AbsentBound(), nullptr);
    EXPECT_EQ(AbsentCalls().zlibVersion, nullptr);
    EXPECT_TRUE(log.contains("TestCalls::get cannot open libzev-not-installed.so.0"));
}

} // namespace
