#include "kv/KvHeld.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A class whose lock is a pair of named methods, one of them returning what it
// holds, as the models and images have them.
struct Guarded {
    mutable std::string calls;
    mutable int depth = 0;
    int buffer = 7;
    void take()
    {
        calls += "t";
        ++depth;
    }
    void give()
    {
        calls += "g";
        --depth;
    }
    int* lockBuffer() const
    {
        calls += "L";
        ++depth;
        return const_cast<int*>(&buffer);
    }
    void unlockBuffer() const
    {
        calls += "U";
        --depth;
    }
};

TEST(KvHeld, GivesOnceAtTheEndOfItsScopeOrAtRelease)
{
    Guarded g;
    {
        KvHeld<&Guarded::take, &Guarded::give> held(g);
        EXPECT_EQ(g.depth, 1);
    }
    EXPECT_EQ(g.calls, "tg");
    {
        KvHeld<&Guarded::take, &Guarded::give> held(g);
        held.release();
        EXPECT_EQ(g.depth, 0);
        held.release();
    }
    EXPECT_EQ(g.calls, "tgtg");
}

TEST(KvHeld, HandsOverWhatTheTakeMethodReturnedOnAConstOwner)
{
    const Guarded g;
    {
        KvHeld<&Guarded::lockBuffer, &Guarded::unlockBuffer> pixels(g);
        ASSERT_NE(pixels.get(), nullptr);
        EXPECT_EQ(*pixels.get(), 7);
    }
    EXPECT_EQ(g.calls, "LU");
    EXPECT_EQ(g.depth, 0);
}

} // namespace
