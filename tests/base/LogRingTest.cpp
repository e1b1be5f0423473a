/*
 * Exercises the ring's bounds: index 0 is the newest entry, a full ring drops its oldest, and
 * unusable text or a zero capacity stores nothing.
 */
#include "base/LogRing.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(LogRing, FreshRingIsEmpty)
{
    LogRing ring(1000);
    LogEntry e;
    EXPECT_EQ(ring.count(), 0);
    EXPECT_FALSE(ring.entry(0, e));
}

TEST(LogRing, OldestEntriesAreOverwritten)
{
    LogRing ring(1000);
    // 1001 writes into 1000 places push out "entry 1", so index 999, the oldest, holds "entry 2".
    for (int i = 1; i <= 1001; ++i)
        ring.write(1, 2, i, ("entry " + std::to_string(i)).c_str());
    EXPECT_EQ(ring.count(), 1000);
    LogEntry e;
    ASSERT_TRUE(ring.entry(0, e));
    EXPECT_STREQ(e.text, "entry 1001");
    ASSERT_TRUE(ring.entry(999, e));
    EXPECT_STREQ(e.text, "entry 2");
    EXPECT_FALSE(ring.entry(1000, e));
    EXPECT_FALSE(ring.entry(-1, e));
}

TEST(LogRing, TooLongTextIsIgnored)
{
    LogRing ring(4);
    ring.write(0, 0, 0, std::string(1024, 'x').c_str());
    ring.write(0, 0, 0, nullptr);
    EXPECT_EQ(ring.count(), 0);
    // 1023 characters and the terminating zero make 1024 bytes, the longest text accepted.
    ring.write(0, 0, 0, std::string(1023, 'x').c_str());
    EXPECT_EQ(ring.count(), 1);
}

TEST(LogRing, RingThatCannotBeHadStaysEmpty)
{
    LogRing ring(0);
    ring.write(0, 0, 0, "x");
    EXPECT_EQ(ring.count(), 0);
}

} // namespace
