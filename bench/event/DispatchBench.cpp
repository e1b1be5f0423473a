// Dispatch: a state or a level for one of 10,000 elements on 16 ports, as the
// control link delivers them from the master, and a level sent by an element.
// Beside them, the plain way of doing the same job: one std::multimap of
// (port, number) to listeners under one std::recursive_mutex.
#include "base/nVariant.h"
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/Router.h"
#include "event/VORPNotification.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int c_elements = 10000;
constexpr int c_ports = 16;
constexpr int c_perPort = c_elements / c_ports;

class BenchElement : public VORPNotification {
public:
    void channelState(uint16_t, uint16_t, int state) override { m_sum += static_cast<unsigned>(state) + 1; }
    void levelPending(uint16_t, uint16_t) override { ++m_sum; }
    void levelValue(uint16_t, uint16_t, const nVariant* value) override { m_sum += value->toUInt(); }

private:
    uint64_t m_sum = 0;
};

class BenchRouter : public Router {
public:
    void levelInput(uint16_t, uint16_t, const nVariant* value, VORPNotification*) override { m_sum += value->toUInt(); }

private:
    uint64_t m_sum = 0;
};

uint16_t portOf(int i)
{
    return static_cast<uint16_t>(1 + i % c_ports);
}

uint16_t numberOf(int i)
{
    return static_cast<uint16_t>(1 + i / c_ports);
}

struct Channels {
    Channels()
    {
        channels.setPortCount(c_ports);
        for (int i = 0; i < c_elements; ++i) {
            elements.push_back(std::make_unique<BenchElement>());
            channels.registerElement(elements.back().get(), portOf(i), numberOf(i));
        }
    }
    std::vector<std::unique_ptr<BenchElement>> elements;
    ChannelDispatcher channels;
};

// One state change, and so one notification, per call.
void BM_setChannelState(benchmark::State& state)
{
    static Channels* c = new Channels(); // never freed: the heap outlives the run
    int i = 0;
    int on = 1;
    for (auto _ : state) {
        c->channels.setChannelState(portOf(i), numberOf(i), on);
        if (++i == c_elements) {
            i = 0;
            on ^= 1;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_setChannelState);

// Two elements per level, one router per port: the other element gets
// pending and the value, the router the value, both elements the stored one.
struct Levels {
    Levels()
        : levels(channels)
    {
        channels.setPortCount(c_ports);
        for (int port = 1; port <= c_ports; ++port)
            levels.registerRouter(&router, static_cast<uint16_t>(port));
        for (int i = 0; i < c_elements; ++i) {
            elements.push_back(std::make_unique<BenchElement>());
            levels.registerLevel(elements.back().get(), portOf(i / 2), numberOf(i / 2), 0, nullptr);
        }
    }
    std::vector<std::unique_ptr<BenchElement>> elements;
    ChannelDispatcher channels;
    LevelDispatcher levels;
    BenchRouter router;
};

void BM_sendLevel(benchmark::State& state)
{
    static Levels* l = new Levels();
    int i = 0;
    nVariant value;
    for (auto _ : state) {
        value.setUByte(static_cast<uint8_t>(i));
        l->levels.sendLevel(portOf(i / 2), numberOf(i / 2), &value, l->elements[static_cast<size_t>(i)].get());
        if (++i == c_elements)
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_sendLevel);

// The plain way: the state kept with each listener in one multimap.
struct PlainChannels {
    struct Entry {
        VORPNotification* listener;
        int state;
    };
    PlainChannels()
    {
        for (int i = 0; i < c_elements; ++i) {
            elements.push_back(std::make_unique<BenchElement>());
            map.emplace(key(portOf(i), numberOf(i)), Entry { elements.back().get(), 0 });
        }
    }
    static uint32_t key(uint16_t port, uint16_t number) { return (uint32_t(port) << 16) | number; }
    void setChannelState(uint16_t port, uint16_t channel, int state)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        auto range = map.equal_range(key(port, channel));
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.state != state) {
                it->second.state = state;
                it->second.listener->channelState(port, channel, state);
            }
    }
    std::vector<std::unique_ptr<BenchElement>> elements;
    std::multimap<uint32_t, Entry> map;
    std::recursive_mutex mutex;
};

void BM_setChannelState_PlainMultimap(benchmark::State& state)
{
    static PlainChannels* c = new PlainChannels();
    int i = 0;
    int on = 1;
    for (auto _ : state) {
        c->setChannelState(portOf(i), numberOf(i), on);
        if (++i == c_elements) {
            i = 0;
            on ^= 1;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_setChannelState_PlainMultimap);

} // namespace

BENCHMARK_MAIN();
