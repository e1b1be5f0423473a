// Parse rate from files, plain and gzip-compressed: the reader through its
// stream device against expat and pugixml, which get the whole uncompressed
// file from zlib first. Bytes are the uncompressed size.
#include "BenchXmlWalks.h"

#include "base/GZIODevice.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace benchxml;

namespace {

// The directory is declared first because the two paths are built from it, and the constructor
// body writes the files once all members exist.
struct PageFiles {
    BenchDirectory directory;
    std::string bytes = makePageFile(1 << 20);
    std::string plain = directory.path("page.xml");
    std::string gzip = directory.path("page.xml.gz");
    PageFiles()
    {
        writePlain(plain, bytes);
        writeGzip(gzip, bytes);
    }
    const std::string& path(int compressed) const { return compressed ? gzip : plain; }
};

// The files are made on the first call and shared by the benchmarks. Each benchmark calls this
// before its loop, which keeps the generation out of the timing.
const PageFiles& files()
{
    static const PageFiles made;
    return made;
}

void label(benchmark::State& state)
{
    state.SetLabel(state.range(0) ? "gzip" : "plain");
    // Both variants count the uncompressed size, so the gzip rate can be compared directly with
    // the plain one.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files().bytes.size()));
}

void BM_XmlParserFile(benchmark::State& state)
{
    const std::string& path = files().path(static_cast<int>(state.range(0)));
    WalkingParser parser;
    for (auto _ : state) {
        // Opening and closing the device are part of the timed round, while the parser is reused
        // across rounds.
        GZIODevice device(path.c_str());
        if (!device.open(GZIODevice::c_ModeRead)) {
            state.SkipWithError("open failed");
            // SkipWithError does not leave the loop by itself, and without the break the parser
            // would read from a device that is not open.
            break;
        }
        parser.setDevice(&device);
        // A true result from parseFile means failure.
        if (parser.parseFile())
            state.SkipWithError("parse failed");
        device.close();
        benchmark::DoNotOptimize(parser.ids);
    }
    label(state);
}
BENCHMARK(BM_XmlParserFile)->Arg(0)->Arg(1);

void BM_ExpatFile(benchmark::State& state)
{
    const std::string& path = files().path(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ExpatWalk walk;
        // The file is read and decompressed inside the loop, so zlib's work is timed here as it is
        // in the streaming reader.
        if (!expatWalk(readAll(path), walk))
            state.SkipWithError("expat failed");
        benchmark::DoNotOptimize(walk.ids);
    }
    label(state);
}
BENCHMARK(BM_ExpatFile)->Arg(0)->Arg(1);

void BM_PugixmlFile(benchmark::State& state)
{
    const std::string& path = files().path(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh buffer is needed in each round because pugiWalk parses in place and alters it.
        std::string bytes = readAll(path);
        ExpatWalk walk;
        if (!pugiWalk(bytes, walk))
            state.SkipWithError("pugixml failed");
        benchmark::DoNotOptimize(walk.ids);
    }
    label(state);
}
BENCHMARK(BM_PugixmlFile)->Arg(0)->Arg(1);

} // namespace
