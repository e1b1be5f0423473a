#include "DispatchFakes.h"

#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

class LevelDispatch : public ::testing::Test {
protected:
    DispatchCallLog log;
    ChannelDispatcher channels;
    LevelDispatcher levels { channels };
    DispatchTestRouter r1 { "r1", log }, r0 { "r0", log }, r9 { "r9", log };
    DispatchTestElement a { "a", log }, b { "b", log }, c { "c", log };

    void send(uint16_t port, uint16_t level, uint8_t value, VORPNotification* source)
    {
        nVariant v = dispatchLevel(value);
        levels.sendLevel(port, level, &v, source);
    }
    void set(uint16_t port, uint16_t level, uint8_t value, bool notify = true)
    {
        nVariant v = dispatchLevel(value);
        levels.setLevelValue(port, level, &v, notify);
    }
    int value(uint16_t port, uint16_t level)
    {
        nVariant v;
        v.setSLong(-99);
        return levels.getLevelValue(port, level, &v) == 0 ? v.toInt() : -1;
    }
};

TEST_F(LevelDispatch, ASentLevelGoesPendingThenValueToTheOthersThenRoutersThenTheStore)
{
    levels.registerRouter(&r1, 1);
    levels.registerLevel(&a, 1, 2, 0, nullptr);
    levels.registerLevel(&b, 1, 2, 0, nullptr);
    levels.registerLevel(&c, 1, 2, 0, nullptr);
    send(1, 2, 50, &b);
    EXPECT_EQ(log.take(),
        (Calls { "a.levelPending(1,2)", "a.levelValue(1,2,50)", "c.levelPending(1,2)", "c.levelValue(1,2,50)",
            "r1.levelInput(1,2,50)", "a.levelValue(1,2,50)", "b.levelValue(1,2,50)", "c.levelValue(1,2,50)" }));
    EXPECT_EQ(value(1, 2), 50);
}

TEST_F(LevelDispatch, AValueNeverSetReadsAsUByteZeroAndAnUnknownLevelAsMissing)
{
    levels.registerLevel(&a, 1, 2, 0, nullptr);
    nVariant v;
    v.setSLong(-1);
    EXPECT_EQ(levels.getLevelValue(1, 2, &v), 0);
    EXPECT_EQ(v.getType(), eVariantUByte);
    EXPECT_EQ(v.toInt(), 0);
    EXPECT_EQ(levels.getLevelValue(1, 3, &v), -1);
    EXPECT_EQ(levels.getLevelValue(7, 2, &v), -1);
}

TEST_F(LevelDispatch, SetLevelValueStoresAlwaysAndNotifiesOnlyWhenAsked)
{
    levels.registerLevel(&a, 1, 2, 0, nullptr);
    set(1, 2, 10, false);
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(value(1, 2), 10);
    set(1, 2, 10);
    set(1, 2, 10);
    EXPECT_EQ(log.take(), (Calls { "a.levelValue(1,2,10)", "a.levelValue(1,2,10)" }))
        << "unchanged values are given too";
}

TEST_F(LevelDispatch, AMasterValueForALevelWithoutEntriesChangesNothing)
{
    levels.registerLevel(&a, 1, 2, 0, nullptr);
    set(1, 3, 10);
    set(5, 2, 10);
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(value(1, 2), 0);
}

TEST_F(LevelDispatch, ProxyPortGetsPortZeroLevelsFirstAndIsNotCleared)
{
    channels.setPortCount(9);
    levels.setProxyPort(9);
    levels.registerRouter(&r0, 0);
    levels.registerRouter(&r9, 9);
    levels.registerLevel(&a, 0, 2, 0, nullptr);
    levels.registerLevel(&b, 9, 2, 0, nullptr);
    send(0, 2, 7, nullptr);
    EXPECT_EQ(log.take(),
        (Calls { "a.levelPending(0,2)", "a.levelValue(0,2,7)", "r9.levelInput(9,2,7)", "r0.levelInput(0,2,7)",
            "a.levelValue(0,2,7)" }));
    levels.setLevelCount(9, 4);
    set(9, 2, 30);
    log.take();
    levels.clearAllLevels(0);
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(value(9, 2), 30);
}

TEST_F(LevelDispatch, ClearAllLevelsResetsEveryPortButTheExceptedOneUpToTheCounts)
{
    channels.setPortCount(2);
    for (uint16_t port = 0; port <= 3; ++port)
        levels.setLevelCount(port, 5);
    levels.registerLevel(&a, 0, 1, 0, nullptr);
    levels.registerLevel(&b, 1, 5, 0, nullptr);
    levels.registerLevel(&c, 1, 6, 0, nullptr);
    levels.registerLevel(&c, 3, 1, 0, nullptr);
    set(0, 1, 9, false);
    set(1, 5, 9, false);
    set(1, 6, 9, false);
    set(3, 1, 9, false);
    levels.clearAllLevels(0);
    EXPECT_EQ(log.take(), (Calls { "b.levelValue(1,5,0)" }));
    EXPECT_EQ(value(0, 1), 9);
    EXPECT_EQ(value(1, 5), 0);
    EXPECT_EQ(value(1, 6), 9);
    EXPECT_EQ(value(3, 1), 9);
}

TEST_F(LevelDispatch, ParametersAreKeptUpToNine)
{
    uint32_t words[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    levels.registerLevel(&a, 1, 2, 9, words);
    levels.registerLevel(&b, 1, 3, 10, words);
    uint32_t out[9] = {};
    EXPECT_EQ(levels.getLevelParams(1, 2, out), 9u);
    EXPECT_EQ(out[8], 9u);
    EXPECT_EQ(levels.getLevelParams(1, 3, out), 0u) << "ten parameters store none";
    EXPECT_EQ(levels.getLevelParams(1, 4, out), 0u);
}

TEST_F(LevelDispatch, UnregisteringRemovesTheElementFromStoreAndSendPaths)
{
    levels.registerLevel(&a, 1, 2, 0, nullptr);
    levels.registerLevel(&b, 1, 2, 0, nullptr);
    levels.unregisterElement(&a, 1, 2);
    send(1, 2, 3, nullptr);
    EXPECT_EQ(log.take(), (Calls { "b.levelPending(1,2)", "b.levelValue(1,2,3)", "b.levelValue(1,2,3)" }));
    levels.unregisterElement(nullptr, 1, 2);
    send(1, 2, 4, nullptr);
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(levels.getLevelValue(1, 2, nullptr), -1);
}

TEST_F(LevelDispatch, AnElementRegisteredLateTakesTheLevelsValue)
{
    levels.registerLevel(&a, 1, 2, 0, nullptr);
    set(1, 2, 60);
    log.take();
    levels.registerLevel(&b, 1, 2, 0, nullptr);
    EXPECT_EQ(log.take(), (Calls { "b.levelValue(1,2,60)" }));
    levels.unregisterElement(&a, 1, 2);
    EXPECT_EQ(value(1, 2), 60) << "whichever entry answers";
}

TEST_F(LevelDispatch, HighestLevelLooksOnlyUpToTheLevelCount)
{
    levels.registerLevel(&a, 1, 4, 0, nullptr);
    levels.registerLevel(&a, 1, 9, 0, nullptr);
    EXPECT_EQ(levels.getHighestLevel(1), 0);
    levels.setLevelCount(1, 8);
    EXPECT_EQ(levels.getHighestLevel(1), 4);
    EXPECT_EQ(levels.getHighestLevel(2), 0);
}

TEST_F(LevelDispatch, ElementsMayResendAndUnregisterFromTheirNotifications)
{
    levels.registerRouter(&r1, 1);
    levels.registerLevel(&a, 1, 2, 0, nullptr);
    levels.registerLevel(&b, 1, 2, 0, nullptr);
    // b follows a's value into level 3 once, and leaves level 2.
    b.hook = dispatchOnce([&] {
        levels.unregisterElement(&b, 1, 2);
        send(1, 3, 1, &b);
    });
    send(1, 2, 5, &a);
    EXPECT_EQ(log.take(),
        (Calls { "b.levelPending(1,2)", "r1.levelInput(1,3,1)", "b.levelValue(1,2,5)", "r1.levelInput(1,2,5)",
            "a.levelValue(1,2,5)" }));
}

} // namespace
