// The object model's two hot paths on a small board: building a page's
// buttons from the page reader's records at project load, and a channel
// state from the master reaching a button's feedback. Beside each, the floor
// it stands on: the reader alone (records kept, no models), and the same
// channel state reaching a listener that only counts.
#include "event/ChannelDispatcher.h"
#include "event/VORPNotification.h"
#include "loader/XmlPanelParser.h"
#include "ui/panel/PanelModelBuilder.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/State.h"
#include "xml/XmlMemorySource.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Pages are laid out 20 buttons to a row, so 200 make ten full rows. Both page benchmarks also use
// this count to turn rounds into buttons per second.
constexpr int c_buttons = 200;

// Button i sits in a grid of 40-pixel cells: i = 45 gives left 45 % 20 * 40 = 200, top 45 / 20 *
// 40 = 80, and channel and address code 46.
std::string pageFile()
{
    std::string file = "<?xml version=\"1.0\" ?>\n<root>\n<page type=\"page\">\n<name>Bench</name>\n";
    for (int i = 0; i < c_buttons; ++i) {
        file += "<button type=\"general\"><lt>" + std::to_string(i % 20 * 40) + "</lt><tp>"
            + std::to_string(i / 20 * 40) + "</tp><wt>38</wt><ht>38</ht><ch>" + std::to_string(i + 1)
            + "</ch><fb>channel</fb><ad>" + std::to_string(i + 1) + "</ad>";
        for (int s = 1; s <= 2; ++s)
            file += "<sr number=\"" + std::to_string(s)
                + "\"><cf>#203040</cf><ct>#FFFFFF</ct><te>Button</te><jt>5</jt><fi>1</fi></sr>";
        file += "</button>\n";
    }
    return file + "</page>\n</root>\n";
}

// Takes ownership of the finished buttons, so building and destroying them both fall inside a
// timed round. The second list is unnamed and dies with the call.
class KeepPages : public PageModelSink {
public:
    Model* beginPage(PanelPageKind) override { return nullptr; }
    void addPage(
        const PanelPageRecord&, std::vector<std::unique_ptr<Model>> first, std::vector<std::unique_ptr<Model>>) override
    {
        buttons = std::move(first);
    }
    void dropPage() override { }

    std::vector<std::unique_ptr<Model>> buttons;
};

class KeepRecords : public PanelModelFactory {
public:
    // Clearing here means that only the records of the page begun last are kept.
    void beginPage(PanelPageKind) override { buttons.clear(); }
    void addButton(const PanelButtonRecord& button) override { buttons.push_back(button); }
    void addPage(const PanelPageRecord&) override { }
    void dropPage() override { }

    std::vector<PanelButtonRecord> buttons;
};

// The parser and its source live only for this call, so a factory has to keep its own copies or
// models of what it wants afterwards.
void readPage(PanelModelFactory& factory, const std::string& file)
{
    XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, &factory);
    XmlMemorySource source(file);
    parser.setSource(&source);
    parser.parseFile();
}

void BM_PageOfButtonsBuilt(benchmark::State& run)
{
    const std::string file = pageFile();
    for (auto _ : run) {
        // The sink is declared before the builder that refers to it, so it is destroyed after it.
        KeepPages sink;
        PanelModelBuilder builder(sink);
        readPage(builder, file);
        benchmark::DoNotOptimize(sink.buttons.data());
    }
    run.SetItemsProcessed(run.iterations() * c_buttons);
}
BENCHMARK(BM_PageOfButtonsBuilt);

void BM_PageOfButtonsReadOnly(benchmark::State& run)
{
    const std::string file = pageFile();
    for (auto _ : run) {
        KeepRecords records;
        readPage(records, file);
        benchmark::DoNotOptimize(records.buttons.data());
    }
    run.SetItemsProcessed(run.iterations() * c_buttons);
}
BENCHMARK(BM_PageOfButtonsReadOnly);

// The sum is unsigned so that a very long run wraps around instead of overflowing a signed int.
class Counter : public VORPNotification {
public:
    void channelState(uint16_t, uint16_t, int state) override { m_sum += static_cast<unsigned>(state); }

private:
    unsigned m_sum = 0;
};

void BM_ChannelFeedbackToButton(benchmark::State& run)
{
    Button button(nullptr);
    button.addState(std::make_unique<State>(&button), 0);
    button.addState(std::make_unique<State>(&button), 1);
    button.setParameterNoScale(Model::ChannelCode, "7", nullptr);
    button.realize();
    ChannelDispatcher* channels = ChannelDispatcher::getInstance();
    int state = 0;
    // Toggling from 0 sends 1, 0, 1 and so on, so no call repeats the state of the one before.
    for (auto _ : run)
        channels->setChannelState(1, 7, state ^= 1);
    benchmark::DoNotOptimize(button.getCurrentStateIndex());
}
BENCHMARK(BM_ChannelFeedbackToButton);

void BM_ChannelFeedbackToCounter(benchmark::State& run)
{
    Counter counter;
    ChannelDispatcher* channels = ChannelDispatcher::getInstance();
    // Channel 8 keeps this listener apart from the button benchmark's channel 7.
    channels->registerElement(&counter, 1, 8);
    int state = 0;
    for (auto _ : run)
        channels->setChannelState(1, 8, state ^= 1);
    // The dispatcher outlives this function and was handed the address of a local, so the counter
    // must be taken out before it goes out of scope.
    channels->unregisterElement(&counter, 1, 8);
}
BENCHMARK(BM_ChannelFeedbackToCounter);

} // namespace

BENCHMARK_MAIN();
