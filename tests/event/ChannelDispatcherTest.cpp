#include "DispatchFakes.h"

#include "event/ChannelDispatcher.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Calls = std::vector<std::string>;

// Port 1: routers r1a, r1b; elements e1, e2 on channel 5. Port 0: router r0,
// element p0 on channel 12. Port 9: router r9.
class ChannelFixture {
public:
    ChannelFixture()
    {
        channels.registerRouter(&r1a, 1);
        channels.registerRouter(&r1b, 1);
        channels.registerRouter(&r0, 0);
        channels.registerRouter(&r9, 9);
        channels.registerElement(&e1, 1, 5);
        channels.registerElement(&e2, 1, 5);
        channels.registerElement(&p0, 0, 12);
    }

    DispatchCallLog log;
    ChannelDispatcher channels;
    DispatchTestRouter r1a { "r1a", log }, r1b { "r1b", log }, r0 { "r0", log }, r9 { "r9", log };
    DispatchTestElement e1 { "e1", log }, e2 { "e2", log }, e3 { "e3", log }, p0 { "p0", log }, late { "late", log };
};

struct ChannelCase {
    const char* name;
    std::function<void(ChannelFixture&)> act;
    Calls expected;
    friend void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }
};

class ChannelCases : public ::testing::TestWithParam<ChannelCase> { };

TEST_P(ChannelCases, Calls)
{
    ChannelFixture f;
    GetParam().act(f);
    EXPECT_EQ(f.log.take(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Channel, ChannelCases,
    ::testing::Values(ChannelCase { "PushReachesEveryRouterOfThePortAndNoElement",
                          [](ChannelFixture& f) {
                              f.channels.sendChannel(1, 5, 1, &f.e1);
                              f.channels.sendChannel(1, 5, 0, &f.e1);
                              EXPECT_EQ(f.channels.getChannelState(1, 5), 0) << "a push stores nothing";
                          },
                          { "r1a.channelInput(1,5,1)", "r1b.channelInput(1,5,1)", "r1a.channelInput(1,5,0)",
                              "r1b.channelInput(1,5,0)" } },
        ChannelCase { "MasterStateNotifiesEveryElementOfTheChannelOnce",
            [](ChannelFixture& f) {
                f.channels.setChannelState(1, 5, 1);
                f.channels.setChannelState(1, 5, 1);
                f.channels.setChannelState(1, 5, 7);
                EXPECT_EQ(f.channels.getChannelState(1, 5), 1);
            },
            { "e1.channelState(1,5,1)", "e2.channelState(1,5,1)" } },
        ChannelCase { "OffAfterOnNotifiesAgain",
            [](ChannelFixture& f) {
                f.channels.setChannelState(1, 5, 1);
                f.channels.setChannelState(1, 5, 0);
            },
            { "e1.channelState(1,5,1)", "e2.channelState(1,5,1)", "e1.channelState(1,5,0)",
                "e2.channelState(1,5,0)" } },
        ChannelCase { "StateForAPortOrChannelWithoutEntriesDoesNothing",
            [](ChannelFixture& f) {
                f.channels.setChannelState(4, 5, 1);
                f.channels.setChannelState(1, 6, 1);
                EXPECT_EQ(f.channels.getChannelState(4, 5), 0);
            },
            {} },
        ChannelCase { "SetChannelCallsThePortsRoutersThenStores",
            [](ChannelFixture& f) { f.channels.setChannel(1, 5, 1, nullptr); },
            { "r1a.channelOutput(1,5,1)", "r1b.channelOutput(1,5,1)", "e1.channelState(1,5,1)",
                "e2.channelState(1,5,1)" } },
        ChannelCase { "SetChannelWithoutEntriesStillCallsTheRouters",
            [](ChannelFixture& f) { f.channels.setChannel(1, 77, 1, nullptr); },
            { "r1a.channelOutput(1,77,1)", "r1b.channelOutput(1,77,1)" } },
        ChannelCase { "ProxyPortGetsPortZeroOutputsFirst",
            [](ChannelFixture& f) {
                f.channels.setProxyPort(9);
                f.channels.setChannel(0, 12, 1, nullptr);
            },
            { "r9.channelOutput(9,12,1)", "r0.channelOutput(0,12,1)", "p0.channelState(0,12,1)" } },
        ChannelCase { "ProxyPortLeavesOtherPortsAlone",
            [](ChannelFixture& f) {
                f.channels.setProxyPort(9);
                f.channels.setChannel(1, 5, 0, nullptr);
                f.channels.sendChannel(0, 12, 1, nullptr);
            },
            { "r1a.channelOutput(1,5,0)", "r1b.channelOutput(1,5,0)", "r0.channelInput(0,12,1)" } },
        ChannelCase { "UnregisteringOneOfThreeLeavesTheOthersNotified",
            [](ChannelFixture& f) {
                f.channels.registerElement(&f.e3, 1, 5);
                f.channels.unregisterElement(&f.e2, 1, 5);
                f.channels.setChannelState(1, 5, 1);
            },
            { "e1.channelState(1,5,1)", "e3.channelState(1,5,1)" } },
        ChannelCase { "UnregisteringNullRemovesTheWholeChannel",
            [](ChannelFixture& f) {
                f.channels.unregisterElement(nullptr, 1, 5);
                f.channels.setChannelState(1, 5, 1);
                f.channels.setChannelState(0, 12, 1);
            },
            { "p0.channelState(0,12,1)" } },
        ChannelCase { "AnElementTwiceIsNotifiedTwiceAndUnregisteredAtOnce",
            [](ChannelFixture& f) {
                f.channels.registerElement(&f.e3, 1, 8);
                f.channels.registerElement(&f.e3, 1, 8);
                f.channels.setChannelState(1, 8, 1);
                f.channels.unregisterElement(&f.e3, 1, 8);
                f.channels.setChannelState(1, 8, 0);
            },
            { "e3.channelState(1,8,1)", "e3.channelState(1,8,1)" } },
        ChannelCase { "AnElementRegisteredWhileItsChannelIsOnSeesItOn",
            [](ChannelFixture& f) {
                f.channels.setChannelState(1, 5, 1);
                f.channels.registerElement(&f.late, 1, 5);
                EXPECT_EQ(f.channels.getChannelState(1, 5), 1);
                f.channels.setChannelState(1, 5, 1); // no one changes
                f.channels.setChannelState(1, 5, 0);
            },
            { "e1.channelState(1,5,1)", "e2.channelState(1,5,1)", "late.channelState(1,5,1)", "e1.channelState(1,5,0)",
                "e2.channelState(1,5,0)", "late.channelState(1,5,0)" } },
        ChannelCase { "AnElementRegisteredWhileItsChannelIsOffHearsNothing",
            [](ChannelFixture& f) { f.channels.registerElement(&f.late, 1, 5); }, {} }),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return info.param.name; });

TEST(ChannelDispatcher, ClearAllChannelsTurnsOffEveryPortButTheExceptedOneUpToTheCounts)
{
    DispatchCallLog log;
    ChannelDispatcher channels;
    channels.setPortCount(2);
    DispatchTestElement zero { "zero", log }, one { "one", log }, two { "two", log },
        beyondCount { "beyondCount", log }, beyondPorts { "beyondPorts", log };
    for (uint16_t port = 0; port <= 3; ++port)
        channels.setChannelCount(port, 10);
    channels.registerElement(&zero, 0, 1);
    channels.registerElement(&one, 1, 0);
    channels.registerElement(&two, 2, 10);
    channels.registerElement(&beyondCount, 2, 11);
    channels.registerElement(&beyondPorts, 3, 1);
    channels.setChannelState(0, 1, 1);
    channels.setChannelState(1, 0, 1);
    channels.setChannelState(2, 10, 1);
    channels.setChannelState(2, 11, 1);
    channels.setChannelState(3, 1, 1);
    log.take();

    channels.clearAllChannels(0);
    EXPECT_EQ(log.take(), (Calls { "one.channelState(1,0,0)", "two.channelState(2,10,0)" }));
    EXPECT_EQ(channels.getChannelState(0, 1), 1);
    EXPECT_EQ(channels.getChannelState(2, 11), 1);
    EXPECT_EQ(channels.getChannelState(3, 1), 1);
}

TEST(ChannelDispatcher, PortCountStartsAtOneAndZeroIsTakenAsOne)
{
    ChannelDispatcher channels;
    EXPECT_EQ(channels.getPortCount(), 1);
    channels.setPortCount(16);
    EXPECT_EQ(channels.getPortCount(), 16);
    channels.setPortCount(0);
    EXPECT_EQ(channels.getPortCount(), 1);
}

TEST(ChannelDispatcher, HighestChannelLooksOnlyUpToTheChannelCount)
{
    DispatchCallLog log;
    ChannelDispatcher channels;
    DispatchTestElement e { "e", log };
    EXPECT_EQ(channels.getHighestChannel(1), 0) << "no port data";
    channels.registerElement(&e, 1, 3);
    channels.registerElement(&e, 1, 12);
    EXPECT_EQ(channels.getHighestChannel(1), 0) << "channel count 0";
    channels.setChannelCount(1, 10);
    EXPECT_EQ(channels.getHighestChannel(1), 3);
    channels.setChannelCount(1, 12);
    EXPECT_EQ(channels.getHighestChannel(1), 12);
}

TEST(ChannelDispatcher, TablesGrowPastTheirStepsAndStaySorted)
{
    DispatchCallLog log;
    ChannelDispatcher channels;
    std::vector<std::unique_ptr<DispatchTestElement>> elements;
    // Ports and channels in falling order, so that every insertion goes to the front.
    for (int port = 40; port >= 1; --port)
        for (int channel = 70; channel >= 1; --channel) {
            elements.push_back(std::make_unique<DispatchTestElement>("e", log));
            channels.registerElement(
                elements.back().get(), static_cast<uint16_t>(port), static_cast<uint16_t>(channel));
        }
    for (int port = 1; port <= 40; port += 3)
        channels.setChannelState(static_cast<uint16_t>(port), static_cast<uint16_t>(port), 1);
    for (int port = 1; port <= 40; ++port) {
        ASSERT_NE(channels.getPortData(static_cast<uint16_t>(port)), nullptr);
        EXPECT_EQ(channels.getPortData(static_cast<uint16_t>(port))->entryCount(), 70u);
        channels.setChannelCount(static_cast<uint16_t>(port), 100);
        EXPECT_EQ(channels.getHighestChannel(static_cast<uint16_t>(port)), 70);
        for (int channel = 1; channel <= 70; ++channel)
            EXPECT_EQ(channels.getChannelState(static_cast<uint16_t>(port), static_cast<uint16_t>(channel)),
                (port % 3 == 1 && channel == port) ? 1 : 0);
    }
    EXPECT_EQ(log.size(), 14u);
}

TEST(ChannelDispatcher, ElementsThatRegisterAndUnregisterFromTheirNotificationAreSafe)
{
    DispatchCallLog log;
    ChannelDispatcher channels;
    DispatchTestElement a { "a", log }, b { "b", log }, c { "c", log }, d { "d", log };
    channels.registerElement(&a, 1, 5);
    channels.registerElement(&b, 1, 5);
    channels.registerElement(&c, 1, 5);
    a.hook = dispatchOnce([&] {
        channels.unregisterElement(&a, 1, 5);
        channels.unregisterElement(&b, 1, 5);
        channels.registerElement(&d, 1, 5); // sees the channel on
        channels.registerElement(&d, 1, 4); // shifts the table
    });
    channels.setChannelState(1, 5, 1);
    EXPECT_EQ(log.take(), (Calls { "a.channelState(1,5,1)", "c.channelState(1,5,1)", "d.channelState(1,5,1)" }));
    channels.setChannelState(1, 5, 0);
    EXPECT_EQ(log.take(), (Calls { "c.channelState(1,5,0)", "d.channelState(1,5,0)" }));
}

TEST(ChannelDispatcher, ANewerStateSetFromInsideANotificationWins)
{
    DispatchCallLog log;
    ChannelDispatcher channels;
    DispatchTestElement a { "a", log }, b { "b", log }, c { "c", log };
    channels.registerElement(&a, 1, 5);
    channels.registerElement(&b, 1, 5);
    channels.registerElement(&c, 1, 5);
    b.hook = dispatchOnce([&] { channels.setChannelState(1, 5, 0); });
    channels.setChannelState(1, 5, 1);
    // c never hears the older "on" after the newer "off".
    EXPECT_EQ(log.take(),
        (Calls { "a.channelState(1,5,1)", "b.channelState(1,5,1)", "a.channelState(1,5,0)", "b.channelState(1,5,0)" }));
    EXPECT_EQ(channels.getChannelState(1, 5), 0);
}

TEST(ChannelDispatcher, ARouterMayCallBackIntoTheDispatcher)
{
    DispatchCallLog log;
    ChannelDispatcher channels;
    DispatchTestRouter r { "r", log };
    DispatchTestElement e { "e", log };
    channels.registerRouter(&r, 1);
    channels.registerElement(&e, 1, 5);
    // A router that answers a push with feedback, as a local loop-back would.
    r.hook = dispatchOnce([&] { channels.setChannel(1, 5, 1, nullptr); });
    channels.sendChannel(1, 5, 1, &e);
    EXPECT_EQ(log.take(), (Calls { "r.channelInput(1,5,1)", "r.channelOutput(1,5,1)", "e.channelState(1,5,1)" }));
}

} // namespace
