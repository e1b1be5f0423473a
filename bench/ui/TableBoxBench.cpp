// A list box's refresh against the size of its table, and one scroll step.
//
// BM_ListRefresh rebuilds the display list of a table of n rows (1k, 10k)
// and refills a page of 10 lines by 3 columns, as "^LVU" does: in table
// order, in natural order by the first column, and sorted with a filter on
// the first column. Beside it, BM_StrverscmpSort stably sorts the same names
// with glibc's strverscmp (its natural order, on 8-bit texts): the floor of
// the sorting part. BM_ScrollStep is one scroll event on a list of 10k or
// 100k rows: the display index moves, the levels go out and the page is
// refilled; BM_ScrollStepSelectedLast the same with the last row selected.
// BM_RefreshGoal and BM_ScrollGoal stand for the goals of a
// 100k-row list: a sorted refresh within 30 ms, a scroll step within 20 us.
#include "event/CommandData.h"
#include "resources/ListDataCommand.h"
#include "resources/TableManager.h"
#include "ui/panel/Page.h"
#include "ui/panel/ScrollEvent.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/State.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t c_lines = 10;
constexpr uint32_t c_columns = 3;
// The tables of 100,000 rows only where their figures mean something: an
// optimised build without sanitizers (tools/bench). The test build's short
// run of every benchmark takes a small one in their place.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr int c_largeRows = 100000;
#else
constexpr int c_largeRows = 2000;
#endif

std::string nameOf(int i)
{
    return "item" + std::to_string((i * 7919) % 100003);
}

class BoxOnPage {
public:
    explicit BoxOnPage(int rows)
    {
        TableManager::getInstance()->clear();
        ListDataCommand::run(1, "^LDN-1,30,3,bench");
        for (int i = 0; i < rows; ++i)
            ListDataCommand::run(1, "^LDA-30,0," + nameOf(i) + ",on," + std::to_string(i));
        box = std::make_unique<ListBox>(&page);
        set(TableBox::TablePort, "1");
        set(TableBox::TableAddress, "30");
        set(TableBox::ListPort, "9");
        set(TableBox::CellRows, std::to_string(c_lines));
        set(TableBox::CellColumns, std::to_string(c_columns));
        page.addButton(box.get());
        for (uint32_t n = 0; n < c_lines * c_columns; ++n) {
            auto cell = std::make_unique<Button>(&page);
            cell->addState(std::make_unique<State>(cell.get()), 0);
            cell->addState(std::make_unique<State>(cell.get()), 1);
            page.addButton(cell.get());
            cells.push_back(std::move(cell));
        }
        box->realize();
    }
    ~BoxOnPage() { TableManager::getInstance()->clear(); }

    void set(int token, const std::string& text) { box->setParameterNoScale(token, text.c_str(), nullptr); }
    void run(uint32_t id, uint16_t word)
    {
        CommandData data;
        data.clear();
        data.id = id;
        data.record<CmdWordsRecord>().values[0] = word;
        box->executeCommand(data);
    }
    void filter(const char* text)
    {
        CommandData data;
        data.clear();
        data.id = TableBox::Filter;
        auto& record = data.record<CmdListFilterRecord>();
        record.column = 1;
        record.encoding = 0;
        std::strncpy(record.text, text, sizeof record.text - 1);
        box->executeCommand(data);
    }

    Page page;
    std::unique_ptr<ListBox> box;
    std::vector<std::unique_ptr<Button>> cells;
};

void BM_ListRefresh(benchmark::State& state)
{
    BoxOnPage setup(static_cast<int>(state.range(0)));
    const int mode = static_cast<int>(state.range(1));
    if (mode == 2)
        setup.filter("1");
    // Sort by the first column (^LVS-...,1), then the flags of ^LVO.
    CommandData sortColumns;
    sortColumns.clear();
    sortColumns.id = TableBox::SortList;
    sortColumns.record<CmdListRecord>().count = 1;
    sortColumns.record<CmdListRecord>().values[0] = 1;
    setup.box->executeCommand(sortColumns);
    setup.run(TableBox::SortOptions, mode == 0 ? 0 : mode == 1 ? 1 : 5);
    for (auto _ : state)
        setup.run(TableBox::Update, 0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListRefresh)
    ->ArgsProduct({ { 1000, 10000, c_largeRows }, { 0, 1, 2 } })
    ->ArgNames({ "rows", "plain_sorted_filtered" })
    ->Unit(benchmark::kMicrosecond);

void BM_StrverscmpSort(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 0; i < state.range(0); ++i)
        names.push_back(nameOf(i));
    for (auto _ : state) {
        std::vector<const std::string*> order;
        for (const std::string& name : names)
            order.push_back(&name);
        std::stable_sort(order.begin(), order.end(),
            [](const std::string* a, const std::string* b) { return strverscmp(a->c_str(), b->c_str()) < 0; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StrverscmpSort)->Arg(1000)->Arg(10000)->Arg(c_largeRows)->Unit(benchmark::kMicrosecond);

void scrollSteps(benchmark::State& state, bool selectLast)
{
    BoxOnPage setup(static_cast<int>(state.range(0)));
    if (selectLast) {
        // List control 16: the selection to the last row, shown.
        setup.box->channelInput(9u, 16u, 1u);
        setup.box->channelInput(9u, 16u, 0u);
    }
    ScrollEvent down(Event::ScrollStart, ScrollEvent::Down);
    ScrollEvent up(Event::ScrollStart, ScrollEvent::Up);
    // From the end of the list the steps go up first.
    bool goingDown = !selectLast;
    int steps = 0;
    for (auto _ : state) {
        setup.box->handleScroll(goingDown ? &down : &up);
        if (++steps == 500) {
            steps = 0;
            goingDown = !goingDown;
        }
    }
}

void BM_ScrollStep(benchmark::State& state)
{
    scrollSteps(state, false);
}
BENCHMARK(BM_ScrollStep)->Arg(10000)->Arg(c_largeRows)->Unit(benchmark::kMicrosecond);

void BM_ScrollStepSelectedLast(benchmark::State& state)
{
    scrollSteps(state, true);
}
BENCHMARK(BM_ScrollStepSelectedLast)->Arg(c_largeRows)->Unit(benchmark::kMicrosecond);

void BM_RefreshGoal(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.030);
}
BENCHMARK(BM_RefreshGoal)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScrollGoal(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(20e-6);
}
BENCHMARK(BM_ScrollGoal)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
