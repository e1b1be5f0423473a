// Commands per second through parsing and delivery, to one button and to a
// range of 100, against a plain copy of the same bytes as the floor.
#include "command/CommandParser.h"
#include "command/CommandReceiver.h"
#include "event/CommandData.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

class CountingReceiver : public CommandReceiver {
public:
    void executeCommand(uint16_t, uint16_t, CommandData& data) override { benchmark::DoNotOptimize(&data); }
    void executeStateCommand(uint16_t, uint16_t, int, CommandData& data) override
    {
        benchmark::DoNotOptimize(&data);
    }
};

void run(benchmark::State& state, const std::string& text)
{
    CountingReceiver receiver;
    CommandParser parser(&receiver, false);
    for (auto _ : state)
        parser.Command(1, text.data(), static_cast<uint16_t>(text.size()));
    state.SetItemsProcessed(state.iterations());
}

void BM_TextToOneButton(benchmark::State& state)
{
    run(state, "^TXT-12,0,Living room lights");
}

void BM_TextToRangeOf100(benchmark::State& state)
{
    run(state, "^TXT-1.100,0,Living room lights");
}

// The floor: copying the command into a buffer as the parser must.
void BM_CopyOnly(benchmark::State& state)
{
    const std::string text = "^TXT-12,0,Living room lights";
    char buffer[64];
    for (auto _ : state) {
        std::memcpy(buffer, text.data(), text.size());
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TextToOneButton);
BENCHMARK(BM_TextToRangeOf100);
BENCHMARK(BM_CopyOnly);

} // namespace

BENCHMARK_MAIN();
