// Commands per second through parsing and delivery, to one button, to a
// range of 100 and to the panel, against a plain copy of the same bytes as the
// floor; and the time from queueing a command to its delivery on the parser
// thread.
#include "command/CommandPage.h"
#include "command/CommandParser.h"
#include "command/CommandReceiver.h"
#include "command/PanelCommandReceiver.h"
#include "event/CommandData.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

class CountingReceiver : public CommandReceiver, public PanelCommandReceiver {
public:
    void executeCommand(uint16_t, uint16_t, CommandData& data) override { deliver(data); }
    void executeStateCommand(uint16_t, uint16_t, int, CommandData& data) override { deliver(data); }
    void executeCommand(CommandData& data) override { deliver(data); }
    bool executePopupCommand(const char*, CommandData& data) override
    {
        deliver(data);
        return true;
    }

    std::atomic<uint64_t> delivered { 0 };

private:
    void deliver(CommandData& data)
    {
        benchmark::DoNotOptimize(&data);
        delivered.fetch_add(1, std::memory_order_release);
    }
};

void run(benchmark::State& state, const std::string& text)
{
    CountingReceiver receiver;
    CommandParser parser(&receiver, false);
    parser.setGroup(CommandParser::PageGroup, std::make_unique<CommandPage>(receiver));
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

void BM_PopupOnPage(benchmark::State& state)
{
    run(state, "@PPN-Lights menu;Living room");
}

// From CommandParser::command on the caller's thread to the delivery on the
// parser's: one allocation and copy, the queue lock, the semaphore's wake-up
// and the parse.
void BM_QueueToEffect(benchmark::State& state)
{
    CountingReceiver receiver;
    CommandParser parser(&receiver, true);
    const GfString text("^TXT-12,0,Living room lights");
    uint64_t expected = 0;
    for (auto _ : state) {
        parser.command(1, text);
        ++expected;
        while (receiver.delivered.load(std::memory_order_acquire) < expected)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations());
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
BENCHMARK(BM_PopupOnPage);
BENCHMARK(BM_QueueToEffect)->UseRealTime();
BENCHMARK(BM_CopyOnly);

} // namespace

BENCHMARK_MAIN();
