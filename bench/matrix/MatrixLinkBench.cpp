// The microcontroller link over a pseudo-terminal with the simulator at the
// other end: a version query through the handler (its 100 ms pause before
// waiting included) against the same frames written and read plainly, and a
// whole PSoC firmware download. Runs under its own temporary system root.
#include "MatrixSimulator.h"
#include "core/App.h"
#include "matrix/MatrixFrame.h"
#include "matrix/MatrixInputHandler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A throw-away root for the simulator's line, and the program's view of it.
struct BenchRoot {
    BenchRoot()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zev-bench-matrix-XXXXXX";
        if (char* made = ::mkdtemp(pattern.data()))
            path = made;
        std::filesystem::create_directories(path + "/dev");
        ::setenv("P7_SYSROOT", path.c_str(), 1);
    }
    ~BenchRoot() { std::filesystem::remove_all(path); }
    std::string path;
};

struct Link {
    Link()
        : sim(root.path)
    {
        App::m_pInstance = &app;
        // Nobody reads its report of every frame here.
        sim.command("quiet");
        handler = std::make_unique<MatrixInputHandler>(
            MatrixInputHandler::c_device, MatrixInputHandler::lineFlags(), MatrixInputHandler::lineSpeed());
    }
    ~Link()
    {
        handler.reset();
        App::m_pInstance = nullptr;
    }
    BenchRoot root;
    App app;
    MatrixSimulator sim;
    std::unique_ptr<MatrixInputHandler> handler;
};

void BM_QueryRoundTrip(benchmark::State& state)
{
    Link link;
    if (!link.sim.ready() || !link.handler->lineOpen()) {
        state.SkipWithError("no simulated line");
        return;
    }
    std::thread reader([&] {
        while (link.handler->readData()) { }
    });
    for (auto _ : state) {
        uint8_t packet[6] = { 'i', 0, 1, 0, 0, 0 };
        if (!link.handler->queryPacket(packet))
            state.SkipWithError("no reply");
    }
    link.handler->requestStop();
    reader.join();
}
BENCHMARK(BM_QueryRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames on the same line, written and read without the queue.
void BM_QueryRoundTrip_Plain(benchmark::State& state)
{
    Link link;
    const int fd = ::open((link.root.path + MatrixInputHandler::c_device).c_str(), O_RDWR | O_NOCTTY);
    if (!link.sim.ready() || fd < 0) {
        state.SkipWithError("no simulated line");
        return;
    }
    link.handler.reset();
    for (auto _ : state) {
        const uint8_t payload[6] = { 'i', 0, 1, 0, 0, 0 };
        const auto frame = MatrixFrame::shortFrame(payload);
        if (::write(fd, frame.data(), frame.size()) != 8)
            state.SkipWithError("write failed");
        uint8_t reply[8];
        for (size_t got = 0; got < sizeof reply;) {
            pollfd p { fd, POLLIN, 0 };
            if (::poll(&p, 1, 1000) <= 0) {
                state.SkipWithError("no reply");
                break;
            }
            const ssize_t n = ::read(fd, reply + got, sizeof reply - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
}
BENCHMARK(BM_QueryRoundTrip_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PsocDownload(benchmark::State& state)
{
    Link link;
    if (!link.sim.ready() || !link.handler->lineOpen()) {
        state.SkipWithError("no simulated line");
        return;
    }
    const std::string path = link.root.path + "/psoc.hex";
    {
        std::ofstream out(path);
        for (int i = 0; i < 1536; ++i)
            out << std::hex << (i & 0xFF) << " 1 2 3 4 5 6 ff\n";
    }
    for (auto _ : state)
        if (!link.handler->burnPSOCFile(path.c_str(), 2, nullptr))
            state.SkipWithError("download failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 12288);
}
BENCHMARK(BM_PsocDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
