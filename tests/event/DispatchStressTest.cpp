// Dispatch under load: transport threads setting states and levels, an event
// loop sending, a churn of elements registering and leaving, re-entrant
// routers and elements, the receive gate opening midway. Built a second time
// with ThreadSanitizer (see this folder's CMakeLists.txt), so these tests are
// what the race and lock-order detector sees.
#include "base/nStringVariant.h"
#include "base/nVariant.h"
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/Router.h"
#include "event/StringCommandDispatcher.h"
#include "event/VORPNotification.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint16_t c_ports = 4;
constexpr uint16_t c_channels = 24;
constexpr int c_rounds = 3000;

class StressDispatchers {
public:
    StressDispatchers()
    {
        channels.setPortCount(c_ports);
        for (uint16_t port = 1; port <= c_ports; ++port) {
            channels.setChannelCount(port, c_channels);
            levels.setLevelCount(port, c_channels);
        }
    }

    ChannelDispatcher channels;
    LevelDispatcher levels { channels };
    StringCommandDispatcher strings;
};

// Sees every change of its channel exactly once: a repeat of the state it saw
// last is a fault of the change-only delivery.
class StressElement : public VORPNotification {
public:
    StressElement(StressDispatchers& d, uint16_t port, uint16_t number, bool reenter)
        : m_d(d)
        , m_port(port)
        , m_number(number)
        , m_reenter(reenter)
    {
    }

    void join()
    {
        m_d.channels.registerElement(this, m_port, m_number);
        m_d.levels.registerLevel(this, m_port, m_number, 0, nullptr);
    }
    void leave()
    {
        m_d.channels.unregisterElement(this, m_port, m_number);
        m_d.levels.unregisterElement(this, m_port, m_number);
    }

    void channelState(uint16_t, uint16_t, int state) override
    {
        if (state == lastState.exchange(state))
            repeats.fetch_add(1);
        if (m_reenter) {
            // Reads of its own dispatcher and of the level dispatcher, in the one
            // direction that the whole test uses (channel, then level).
            if (m_d.channels.getChannelState(m_port, m_number) != state)
                mismatches.fetch_add(1);
            nVariant value;
            m_d.levels.getLevelValue(m_port, m_number, &value);
        }
    }
    void levelValue(uint16_t, uint16_t, const nVariant* value) override { lastLevel.store(value->toInt()); }

    std::atomic<int> lastState { 0 };
    std::atomic<int> lastLevel { 0 };
    std::atomic<int> repeats { 0 };
    std::atomic<int> mismatches { 0 };

private:
    StressDispatchers& m_d;
    uint16_t m_port;
    uint16_t m_number;
    bool m_reenter;
};

// The link: answers pushes with feedback from inside the call, as a local
// loop-back would, and checks that held strings arrive in order.
class StressRouter : public Router {
public:
    explicit StressRouter(StressDispatchers& d)
        : m_d(d)
    {
    }

    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification*) override
    {
        m_d.channels.setChannelState(port, channel, state);
        calls.fetch_add(1);
    }
    void levelInput(uint16_t, uint16_t, const nVariant*, VORPNotification*) override { calls.fetch_add(1); }
    int stringInput(uint16_t, const nStringVariant* text) override
    {
        int sequence = std::stoi(std::string(text->view()));
        if (sequence <= lastString.exchange(sequence))
            outOfOrder.fetch_add(1);
        return 0;
    }
    int customEvent(uint16_t, uint16_t, uint16_t, uint16_t, int32_t, int32_t, int32_t, const nStringVariant*) override
    {
        calls.fetch_add(1);
        return 0;
    }

    std::atomic<int> calls { 0 };
    std::atomic<int> lastString { -1 };
    std::atomic<int> outOfOrder { 0 };

private:
    StressDispatchers& m_d;
};

using DispatchStress = SysRootTest;

TEST_F(DispatchStress, ConcurrentTrafficChurnAndReentryKeepEveryChannelConsistent)
{
    StressDispatchers d;
    StressRouter router(d);
    for (uint16_t port = 1; port <= c_ports; ++port) {
        d.channels.registerRouter(&router, port);
        d.levels.registerRouter(&router, port);
        d.strings.registerRouter(&router, port);
    }
    d.strings.registerHandler(nullptr, 2, false, true); // port 2 is gated until "RXON"
    std::vector<std::unique_ptr<StressElement>> stable;
    for (uint16_t port = 1; port <= c_ports; ++port)
        for (uint16_t channel = 1; channel <= c_channels; ++channel) {
            stable.push_back(std::make_unique<StressElement>(d, port, channel, channel % 2 == 0));
            stable.back()->join();
        }

    std::atomic<bool> stop { false };
    auto transport = [&](unsigned seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < c_rounds; ++i) {
            uint16_t port = static_cast<uint16_t>(1 + random() % c_ports);
            uint16_t number = static_cast<uint16_t>(1 + random() % c_channels);
            d.channels.setChannelState(port, number, static_cast<int>(random() % 2));
            nVariant value;
            value.setUByte(static_cast<uint8_t>(random()));
            d.levels.setLevelValue(port, number, &value, true);
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(transport, 1u);
    threads.emplace_back(transport, 2u);
    threads.emplace_back([&] { // the event loop
        std::mt19937 random(3);
        for (int i = 0; i < c_rounds; ++i) {
            uint16_t port = static_cast<uint16_t>(1 + random() % c_ports);
            uint16_t number = static_cast<uint16_t>(1 + random() % c_channels);
            d.channels.sendChannel(port, number, static_cast<int>(random() % 2), nullptr);
            d.channels.setChannel(port, number, static_cast<int>(random() % 2), nullptr);
            nVariant value;
            value.setUByte(static_cast<uint8_t>(i));
            d.levels.sendLevel(port, number, &value, stable[random() % stable.size()].get());
            d.strings.sendCustomEvent(port, 0, 101, 1, i, i, 0, nullptr);
            if (i % 64 == 0)
                d.channels.clearAllChannels(0);
        }
    });
    threads.emplace_back([&] { // strings on the gated port, in order
        for (int i = 0; i < c_rounds; ++i) {
            nStringVariant text(1);
            text = std::to_string(i).c_str();
            d.strings.sendString(2, &text);
        }
    });
    threads.emplace_back([&] { // the master opens port 2 midway
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        nStringVariant rxon(1);
        rxon = "RXON";
        d.strings.receiveCommand(2, &rxon);
    });
    std::thread churn([&] { // elements of pages that come and go
        std::mt19937 random(4);
        while (!stop.load()) {
            uint16_t port = static_cast<uint16_t>(1 + random() % c_ports);
            uint16_t number = static_cast<uint16_t>(1 + random() % c_channels);
            auto passing = std::make_unique<StressElement>(d, port, number, true);
            passing->join();
            std::this_thread::yield();
            passing->leave();
            EXPECT_EQ(passing->repeats.load(), 0);
        }
    });
    for (auto& thread : threads)
        thread.join();
    stop.store(true);
    churn.join();

    EXPECT_EQ(router.outOfOrder.load(), 0);
    nStringVariant last(1);
    last = std::to_string(c_rounds).c_str();
    d.strings.sendString(2, &last);
    EXPECT_EQ(router.lastString.load(), c_rounds) << "once the gate is open every string arrives";
    EXPECT_GT(router.calls.load(), 0);
    for (auto& element : stable) {
        EXPECT_EQ(element->repeats.load(), 0);
        EXPECT_EQ(element->mismatches.load(), 0);
    }
    // A last word on every channel and level: every element follows it.
    for (uint16_t port = 1; port <= c_ports; ++port)
        for (uint16_t number = 1; number <= c_channels; ++number) {
            d.channels.setChannelState(port, number, (port + number) % 2);
            nVariant value;
            value.setUByte(static_cast<uint8_t>(number));
            d.levels.setLevelValue(port, number, &value, true);
        }
    for (size_t i = 0; i < stable.size(); ++i) {
        uint16_t port = static_cast<uint16_t>(1 + i / c_channels);
        uint16_t number = static_cast<uint16_t>(1 + i % c_channels);
        EXPECT_EQ(stable[i]->lastState.load(), (port + number) % 2);
        EXPECT_EQ(d.channels.getChannelState(port, number), (port + number) % 2);
        EXPECT_EQ(stable[i]->lastLevel.load(), number);
        EXPECT_EQ(d.channels.getPortData(port)->entryCount(), c_channels) << "the churn left nothing behind";
    }
    for (auto& element : stable)
        element->leave();
}

} // namespace
