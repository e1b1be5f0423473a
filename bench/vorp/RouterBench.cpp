// The port router on the master-to-panel path: a channel or level from the
// master through the router to the element that shows it. The reference is
// the dispatcher call the router makes, so the ratio is what the router
// adds (its checks and the level conversion).
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/VORPNotification.h"
#include "vorp/VORPRouter.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpPanelServices.h"

#include "base/nVariant.h"

#include <benchmark/benchmark.h>

namespace {

// The level dispatcher is built on the channel dispatcher, so channelDispatcher has to stay
// declared first: members are constructed in declaration order, whatever the initialiser list
// says.
class BenchServices : public VorpPanelServices {
public:
    BenchServices()
        : levelDispatcher(channelDispatcher)
    {
    }
    ChannelDispatcher* channels() override { return &channelDispatcher; }
    LevelDispatcher* levels() override { return &levelDispatcher; }
    uint16_t portCount() override { return 0; }

    ChannelDispatcher channelDispatcher;
    LevelDispatcher levelDispatcher;
};

class Element : public VORPNotification {
public:
    // Keeping the delivered value observable stops the compiler from dropping the work that
    // produced it.
    void channelState(uint16_t, uint16_t, int state) override { benchmark::DoNotOptimize(state); }
    void levelValue(uint16_t, uint16_t, const nVariant* value) override { benchmark::DoNotOptimize(value); }
};

// Member order matters here: the router holds on to services, so services is declared before it
// and is destroyed after it.
struct Panel {
    Panel()
    {
        // Port 1 gets its channel and level counts before the element registers on channel 5 and
        // level 3, which lie within them.
        services.channelDispatcher.setChannelCount(1, 10);
        services.channelDispatcher.registerElement(&element, 1, 5);
        services.levelDispatcher.setLevelCount(1, 3);
        services.levelDispatcher.registerLevel(&element, 1, 3, 0, nullptr);
        router.setDevice(&device);
    }
    BenchServices services;
    Element element;
    VorpDevice device;
    VORPRouter router { services };
};

void BM_DispatcherChannel(benchmark::State& state)
{
    Panel panel;
    int on = 0;
    // The state alternates 1, 0, 1, so no two rounds in a row send the same one.
    for (auto _ : state)
        panel.services.channelDispatcher.setChannelState(1, 5, on ^= 1);
}
BENCHMARK(BM_DispatcherChannel);

void BM_RouterChannel(benchmark::State& state)
{
    Panel panel;
    bool on = false;
    for (auto _ : state)
        panel.router.onChannelEvent(1, 5, on = !on);
}
BENCHMARK(BM_RouterChannel);

void BM_DispatcherLevel(benchmark::State& state)
{
    Panel panel;
    nVariant value;
    uint16_t v = 0;
    for (auto _ : state) {
        // The counter wraps from 65535 to 0, so successive rounds still carry different values.
        value.setUInt(++v);
        panel.services.levelDispatcher.setLevelValue(1, 3, &value, true);
    }
}
BENCHMARK(BM_DispatcherLevel);

void BM_RouterLevel(benchmark::State& state)
{
    Panel panel;
    VorpLevelValue value;
    // The type is set once, outside the timed loop; the rounds change just the number.
    value.setType(VorpLevelValue::UInt16);
    int v = 0;
    for (auto _ : state) {
        // The mask keeps the number within 16 bits to match the UInt16 type: 65536 becomes 0.
        value.setInt(++v & 0xFFFF);
        panel.router.onLevelEvent(1, 3, value);
    }
}
BENCHMARK(BM_RouterLevel);

} // namespace
BENCHMARK_MAIN();
