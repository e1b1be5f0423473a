#include "DispatchFakes.h"

#include "event/Dispatcher.h"
#include "support/LineCollector.h"

#include <gtest/gtest.h>

namespace {

// The base with its walks opened up.
class OpenDispatcher : public Dispatcher {
public:
    std::vector<std::string> elementsOf(uint16_t port, uint16_t id)
    {
        std::vector<std::string> names;
        callElements(elementKey(port, id),
            [&](VORPNotification* element) { names.push_back(static_cast<DispatchTestElement*>(element)->name()); });
        return names;
    }
    int channelToRouters(uint16_t port, uint16_t channel)
    {
        return callRouters(port, [&](Router* router) {
            router->channelInput(port, channel, 1, nullptr);
            return 0;
        });
    }
    int stringToRouters(uint16_t port, const char* text)
    {
        nStringVariant s = dispatchString(text);
        return callRouters(port, [&](Router* router) { return router->stringInput(port, &s); });
    }
};

class DispatcherBase : public ::testing::Test {
protected:
    OpenDispatcher dispatcher;
    DispatchCallLog log;
    DispatchTestElement a { "a", log };
    DispatchTestElement b { "b", log };
    DispatchTestRouter r1 { "r1", log };
    DispatchTestRouter r2 { "r2", log };
};

TEST(DispatcherKey, IsPortShiftedBySixteenPlusId)
{
    EXPECT_EQ(Dispatcher::elementKey(1, 5), 0x10005);
    EXPECT_EQ(Dispatcher::elementKey(0, 5), 5);
    EXPECT_EQ(Dispatcher::elementKey(0xFFFF, 0xFFFF), static_cast<int32_t>(0xFFFFFFFFu));
}

TEST_F(DispatcherBase, IdZeroOrNullElementOrNullRouterChangeNothing)
{
    EXPECT_EQ(dispatcher.registerElement(&a, 1, 0), 0);
    EXPECT_EQ(dispatcher.registerElement(nullptr, 1, 5), 0);
    EXPECT_EQ(dispatcher.registerRouter(nullptr, 1), 0);
    EXPECT_TRUE(dispatcher.elementsOf(1, 0).empty());
    EXPECT_TRUE(dispatcher.elementsOf(1, 5).empty());
    EXPECT_EQ(dispatcher.channelToRouters(1, 1), 0);
    EXPECT_TRUE(log.take().empty());
}

TEST_F(DispatcherBase, ElementsOfOneKeyAreAllKeptInRegistrationOrder)
{
    dispatcher.registerElement(&b, 1, 5);
    dispatcher.registerElement(&a, 1, 5);
    dispatcher.registerElement(&a, 0, 5);
    EXPECT_EQ(dispatcher.elementsOf(1, 5), (std::vector<std::string> { "b", "a" }));
    EXPECT_EQ(dispatcher.elementsOf(0, 5), (std::vector<std::string> { "a" }));
}

TEST_F(DispatcherBase, UnregisteringATwiceRegisteredElementRemovesOneEntry)
{
    dispatcher.registerElement(&a, 1, 5);
    dispatcher.registerElement(&b, 1, 5);
    dispatcher.registerElement(&a, 1, 5);
    dispatcher.unregisterElement(&a, 1, 5);
    EXPECT_EQ(dispatcher.elementsOf(1, 5), (std::vector<std::string> { "b", "a" }));
    dispatcher.unregisterElement(&a, 1, 6); // another key: nothing
    EXPECT_EQ(dispatcher.elementsOf(1, 5).size(), 2u);
}

TEST_F(DispatcherBase, RoutersAreCalledForTheirOwnPortOnlyInRegistrationOrder)
{
    dispatcher.registerRouter(&r2, 3);
    dispatcher.registerRouter(&r1, 3);
    dispatcher.registerRouter(&r1, 30);
    dispatcher.channelToRouters(3, 7);
    dispatcher.channelToRouters(0, 7);
    EXPECT_EQ(log.take(), (std::vector<std::string> { "r2.channelInput(3,7,1)", "r1.channelInput(3,7,1)" }));
    dispatcher.unregisterRouter(&r2, 3);
    dispatcher.channelToRouters(3, 8);
    EXPECT_EQ(log.take(), (std::vector<std::string> { "r1.channelInput(3,8,1)" }));
}

TEST_F(DispatcherBase, AnyRouterFailingFailsTheCallButEveryRouterIsCalled)
{
    dispatcher.registerRouter(&r1, 1);
    dispatcher.registerRouter(&r2, 1);
    r1.result = -1;
    EXPECT_EQ(dispatcher.stringToRouters(1, "x"), -1);
    EXPECT_EQ(log.take().size(), 2u);
    r1.result = 1; // only -1 counts as failure
    EXPECT_EQ(dispatcher.stringToRouters(1, "x"), 0);
}

TEST_F(DispatcherBase, ARouterThatUnregistersItselfAndOthersMidWalkIsSafe)
{
    DispatchTestRouter r3 { "r3", log };
    dispatcher.registerRouter(&r1, 1);
    dispatcher.registerRouter(&r2, 1);
    dispatcher.registerRouter(&r3, 1);
    r1.hook = [&] {
        dispatcher.unregisterRouter(&r1, 1);
        dispatcher.unregisterRouter(&r2, 1);
        dispatcher.registerRouter(&r1, 2);
    };
    dispatcher.channelToRouters(1, 4);
    EXPECT_EQ(log.take(), (std::vector<std::string> { "r1.channelInput(1,4,1)", "r3.channelInput(1,4,1)" }));
    r1.hook = nullptr;
    dispatcher.channelToRouters(1, 4);
    dispatcher.channelToRouters(2, 4);
    EXPECT_EQ(log.take(), (std::vector<std::string> { "r3.channelInput(1,4,1)", "r1.channelInput(2,4,1)" }));
}

TEST_F(DispatcherBase, ProxyPortIsKeptAndLogged)
{
    LineCollector lines;
    DispatchLogDetail detail { LogCat::Command };
    EXPECT_EQ(dispatcher.getProxyPort(), 0);
    dispatcher.setProxyPort(9);
    EXPECT_EQ(dispatcher.getProxyPort(), 9);
    EXPECT_EQ(lines.with("Dispatcher::proxyPort: 9").size(), 1u);
}

} // namespace
