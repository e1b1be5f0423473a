// The log core against spdlog: one formatted line of the program's format
// (time stamp, thread id, logger name, level, message) handed to a printer
// that drops it, and a line that the level filters out.
#include "kv/kvLog.h"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

namespace {

void dropLine(const char*) { }

KvLogger* benchLogger()
{
    static KvLogger* l = [] {
        KvLogger* logger = kvLogGetLogger("bench.log");
        kvLogAddPrinter(logger, "drop", dropLine);
        kvLogSetFormat(logger, "ZEV  %t [%p] (%n/%l) %s");
        kvLogSetLevel(logger, 4);
        return logger;
    }();
    return l;
}

std::shared_ptr<spdlog::logger> spdLogger()
{
    static auto l = [] {
        auto logger = std::make_shared<spdlog::logger>("bench.log", std::make_shared<spdlog::sinks::null_sink_mt>());
        logger->set_pattern("ZEV  %m/%d %H:%M:%S.%e [%t] (%n/%l) %v");
        logger->set_level(spdlog::level::info);
        return logger;
    }();
    return l;
}

} // namespace

static void KvLogLine(benchmark::State& state)
{
    KvLogger* l = benchLogger();
    int i = 0;
    for (auto _ : state)
        kvLogError(l, "button %d pressed on page %s", ++i, "main");
}
BENCHMARK(KvLogLine);

static void SpdlogLine(benchmark::State& state)
{
    auto l = spdLogger();
    int i = 0;
    for (auto _ : state)
        l->error("button {} pressed on page {}", ++i, "main");
}
BENCHMARK(SpdlogLine);

static void KvLogFilteredOut(benchmark::State& state)
{
    KvLogger* l = benchLogger();
    for (auto _ : state)
        kvLogDebug(l, "never %d", 1);
}
BENCHMARK(KvLogFilteredOut);

static void SpdlogFilteredOut(benchmark::State& state)
{
    auto l = spdLogger();
    for (auto _ : state)
        l->debug("never {}", 1);
}
BENCHMARK(SpdlogFilteredOut);
