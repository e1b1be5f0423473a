// The reader against expat and pugixml on a generated page file of about
// 1 MB, all from memory, each doing what a file reader does: look each element
// name up in a tag table and take the text in front of each end tag.
#include "BenchXmlWalks.h"

#include "xml/XmlMemorySource.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace benchxml;

namespace {

const std::string& pageFile()
{
    static const std::string file = makePageFile(1 << 20);
    return file;
}

void BM_XmlParser(benchmark::State& state)
{
    const std::string& file = pageFile();
    WalkingParser parser;
    for (auto _ : state) {
        XmlMemorySource source(file);
        parser.setSource(&source);
        if (parser.parseFile())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(parser.ids);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_XmlParser);

void BM_Expat(benchmark::State& state)
{
    const std::string& file = pageFile();
    for (auto _ : state) {
        ExpatWalk walk;
        if (!expatWalk(file, walk))
            state.SkipWithError("expat failed");
        benchmark::DoNotOptimize(walk.ids);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_Expat);

// pugixml parses in place, so each round starts from a fresh copy; the copy
// is timed too, as a reader of a file would have to make it.
void BM_Pugixml(benchmark::State& state)
{
    const std::string& file = pageFile();
    for (auto _ : state) {
        std::string copy = file;
        ExpatWalk walk;
        if (!pugiWalk(copy, walk))
            state.SkipWithError("pugixml failed");
        benchmark::DoNotOptimize(walk.ids);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_Pugixml);

} // namespace

BENCHMARK_MAIN();
