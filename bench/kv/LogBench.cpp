// The log core against spdlog: one formatted line of the program's format
// (time stamp, thread id, logger name, level, message) handed to a printer
// that drops it, and a line that the level filters out. spdlog's null sink
// skips its pattern (it formats only the message): the paired sink formats
// the whole line, as every real sink does, and drops it like our printer.
// The null sink's figure stands alone, as the cost of the message alone.
#include "kv/kvLog.h"

#include <benchmark/benchmark.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <mutex>

namespace {

void dropLine(const char* line)
{
    benchmark::DoNotOptimize(line);
}

// Formats each line by the logger's pattern and hands it to dropLine.
class LineSink : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        line.push_back('\0');
        dropLine(line.data());
    }
    void flush_() override { }
};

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
        auto logger = std::make_shared<spdlog::logger>("bench.log", std::make_shared<LineSink>());
        // Our lines carry no end of line: the printer adds its own.
        logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "ZEV  %m/%d %H:%M:%S.%e [%t] (%n/%l) %v", spdlog::pattern_time_type::local, ""));
        logger->set_level(spdlog::level::info);
        return logger;
    }();
    return l;
}

std::shared_ptr<spdlog::logger> spdMessageOnly()
{
    static auto l = [] {
        auto logger = std::make_shared<spdlog::logger>("bench.log", std::make_shared<spdlog::sinks::null_sink_mt>());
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

static void spdlogLines(benchmark::State& state, spdlog::logger& l)
{
    int i = 0;
    for (auto _ : state)
        l.error("button {} pressed on page {}", ++i, "main");
}

static void SpdlogLine(benchmark::State& state)
{
    spdlogLines(state, *spdLogger());
}
BENCHMARK(SpdlogLine);

static void SpdlogMessageOnlyNullSink(benchmark::State& state)
{
    spdlogLines(state, *spdMessageOnly());
}
BENCHMARK(SpdlogMessageOnlyNullSink);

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
