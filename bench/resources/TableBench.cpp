// The data tables as the master fills them and a box sorts them.
//
// BM_LdaRows: n "^LDA" commands with distinct keys into one table, parse and
// execution. BM_LdaRowsScan does the same into a table that holds one
// re-keyed twin row: two rows share a key, the key index no longer says which
// row comes first, and addRow asks its table of first rows by text instead
// (once a scan of every row per addition, quadratic); it compares with
// BM_LdaRows. BM_NaturalSort sorts n rows in natural order with folded case, beside
// BM_PlainSort, a std::sort of the same texts by code. BM_RowMemory fills a
// table of n rows of three cells as the master does ("^LDA-9,0,itemN,on,N")
// and counts the bytes its rows take (block heap and C library, headers
// included) per row: the "bytes_per_row" counter.
#include "base/CHeap.h"
#include "resources/ListDataCommand.h"
#include "resources/TableManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t c_Port = 2;
constexpr std::uint32_t c_Address = 9;
// The tables of 100,000 rows only where their figures mean something: an
// optimised build without sanitizers (tools/bench). The test build's short
// run of every benchmark takes a small one in their place.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr int c_largeRows = 100000;
#else
constexpr int c_largeRows = 2000;
#endif

std::vector<std::string> ldaCommands(int count)
{
    std::vector<std::string> commands;
    for (int i = 0; i < count; ++i)
        commands.push_back("^LDA-9,0,row" + std::to_string(i * 7919 % count) + ",cell two,cell three");
    return commands;
}

void fill(benchmark::State& state, bool scan)
{
    auto commands = ldaCommands(static_cast<int>(state.range(0)));
    TableManager* manager = TableManager::getInstance();
    for (auto _ : state) {
        state.PauseTiming();
        manager->clear();
        ListDataCommand::run(c_Port, "^LDN-2,9,3,bench");
        if (scan) {
            ListDataCommand::run(c_Port, "^LDA-9,0,twinA");
            ListDataCommand::run(c_Port, "^LDA-9,0,twinB");
            ListDataCommand::run(c_Port, "^LDL-9,1,0,twinB,twinA");
        }
        state.ResumeTiming();
        for (const std::string& command : commands)
            ListDataCommand::run(c_Port, command);
        benchmark::DoNotOptimize(manager->getTable(c_Port, c_Address)->rowCount());
    }
    manager->clear();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LdaRows(benchmark::State& state)
{
    fill(state, false);
}

void BM_LdaRowsScan(benchmark::State& state)
{
    fill(state, true);
}

TableEntry& sortTable(int count)
{
    // One table of each size, made once and kept to the end.
    static auto* const tables = new std::map<int, TableEntry*>;
    TableEntry*& table = (*tables)[count];
    if (!table) {
        table = new TableEntry;
        table->setColumnCount(1);
        for (int i = 0; i < count; ++i) {
            auto row = std::make_unique<TableRow>(1);
            std::string text = (i % 2 ? "Item" : "item") + std::to_string(i * 7919 % count);
            row->setCell(0, TableRow::fromBytes(text.c_str()));
            table->addRow(std::move(row));
        }
    }
    return *table;
}

void BM_NaturalSort(benchmark::State& state)
{
    TableEntry& table = sortTable(static_cast<int>(state.range(0)));
    std::vector<std::uint32_t> out;
    for (auto _ : state) {
        table.findRows(out, TableEntry::SortRows, { 0 }, 0, GfWideString());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainSort(benchmark::State& state)
{
    TableEntry& table = sortTable(static_cast<int>(state.range(0)));
    std::vector<std::uint32_t> out;
    for (auto _ : state) {
        out.resize(table.rowCount());
        for (std::uint32_t i = 0; i < out.size(); ++i)
            out[i] = i;
        std::stable_sort(out.begin(), out.end(),
            [&table](std::uint32_t a, std::uint32_t b) { return table.getKey(a) < table.getKey(b); });
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The bytes in use on the block heap and in the C library.
double bytesInUse()
{
    const CHeap::Stats stats = CHeap::Instance()->GetStats();
    return static_cast<double>(stats.bytesInUse + stats.bytesUnmanaged) + static_cast<double>(mallinfo2().uordblks);
}

void BM_RowMemory(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    TableManager* manager = TableManager::getInstance();
    double perRow = 0;
    for (auto _ : state) {
        manager->clear();
        ListDataCommand::run(c_Port, "^LDN-2,9,3,bench");
        const double before = bytesInUse();
        for (int i = 0; i < count; ++i)
            ListDataCommand::run(
                c_Port, "^LDA-9,0,item" + std::to_string(i * 7919 % 100003) + ",on," + std::to_string(i));
        perRow = (bytesInUse() - before) / count;
        benchmark::DoNotOptimize(manager->getTable(c_Port, c_Address)->rowCount());
    }
    manager->clear();
    state.counters["bytes_per_row"] = perRow;
}

} // namespace

BENCHMARK(BM_RowMemory)->Arg(c_largeRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LdaRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LdaRowsScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaturalSort)->Arg(10000)->Arg(c_largeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSort)->Arg(10000)->Arg(c_largeRows)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
