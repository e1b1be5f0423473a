// Start-up of the whole program: the time from exec to the project loaded,
// to the event loop running and to the first page on the frame buffer, and
// the peak resident set, for the demo project, for generated projects of
// 200, 1,000 and 5,000 pages (first frame and memory also per page; 5,000
// pages should reach the first frame within 700 ms) and for the demo project
// behind a project file of 3.3 MB (its page list repeated; the panel must
// still show its first page within 1 s), and for one page with 10,000
// power-up popups (tools/big-project --popups), whose figure is the end of
// the start ("start_ms": the start counter back at 0 once they are shown).
// Each iteration is one start of the zev binary of this build (the optimised
// one under tools/bench) under a system root laid out by tools/demo-root, the
// large projects written into further roots at run time (tools/big-project
// for the 200 pages). No well-known library starts this program, so nothing
// is compared with; the iteration time is exec to project loaded. The demo's
// first page on the glass is also a figure of its own ("BM_StartupFirstPage":
// exec to the first pan), beside the goal of 30 ms ("BM_FirstPageGoal").
// "BM_Help" is the start of "zev --help", exec to exit: nothing but the
// dynamic loader's work before main (mapping and binding the libraries the
// program links) and the text, beside the goal of 5 ms ("BM_HelpGoal").
// BM_PageFilesAlone is the bound of the generated projects' loads: the same
// page files read in the process by the program's page file reader alone,
// records made and handed to a factory that counts them, no panel object.
#include "BenchOutput.h"
#include "CountingPageFactory.h"
#include "StartupRun.h"

#include "base/GZIODevice.h"
#include "loader/XmlPanelParser.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// The size of the inflated project file.
constexpr std::size_t c_bigFileBytes = 3300000;

// Repeats the page list's entries of the project file in root until the file
// holds c_bigFileBytes.
void inflateProjectFile(const std::string& root)
{
    const std::string path = root + "/opt/qel/user/QELPanel/prj.leq";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string project = text.str();
    const std::string list = "<pageList type=\"page\">";
    const std::size_t begin = project.find(list);
    const std::size_t end = project.find("</pageList>", begin);
    if (begin == std::string::npos || end == std::string::npos)
        throw std::runtime_error("inflateProjectFile: no page list in " + path);
    const std::string entries = project.substr(begin + list.size(), end - begin - list.size());
    std::string more;
    while (project.size() + more.size() < c_bigFileBytes)
        more += entries;
    project.insert(end, more);
    std::ofstream(path) << project;
}

// Runs a tool of the source tree; its messages go to a file, shown when it fails.
void runTool(std::vector<std::string> args, const std::string& messages)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error(args[0] + ": " + std::strerror(spawned));
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream in(messages);
        std::ostringstream text;
        text << args[0] << " failed: " << in.rdbuf();
        throw std::runtime_error(text.str());
    }
}

// The scratch directory with the roots, each laid out when first asked for,
// removed when the bench ends.
class Roots {
public:
    Roots()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zev-startbench-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("Roots mkdtemp: " + std::string(std::strerror(errno)));
        m_scratch = pattern;
        // The screen the roots are laid out for, and the one the program is given.
        ::setenv("P7_FB_SIZE", "800x480", 1);
        // The plug-in registry is made here, once: on a panel it exists
        // before the program starts, so no measured start pays for it.
        ::setenv("GST_REGISTRY", registry().c_str(), 1);
        gst_init(nullptr, nullptr);
    }
    ~Roots()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_scratch, ignored);
    }
    Roots(const Roots&) = delete;
    Roots& operator=(const Roots&) = delete;

    // "demo", "file3mb", "pagesN" or "popupsN".
    const std::string& root(const std::string& project)
    {
        auto it = m_roots.find(project);
        if (it != m_roots.end())
            return it->second;
        const std::string path = m_scratch + "/" + project;
        const std::string tools = std::string(ZEV_SOURCE_DIR) + "/tools/";
        runTool({ tools + "demo-root", path }, m_scratch + "/demo-root.log");
        if (project == "file3mb")
            inflateProjectFile(path);
        else if (project.rfind("pages", 0) == 0)
            runTool({ tools + "big-project", path, project.substr(5) }, m_scratch + "/big-project.log");
        else if (project.rfind("popups", 0) == 0)
            runTool(
                { tools + "big-project", path, "1", "--popups", project.substr(6) }, m_scratch + "/big-project.log");
        return m_roots[project] = path;
    }
    std::string registry() const { return m_scratch + "/gst-registry.bin"; }

private:
    std::string m_scratch;
    std::map<std::string, std::string> m_roots;
};

// The pages of a generated project, 0 for the others.
int pagesOf(const std::string& project)
{
    return project.rfind("pages", 0) == 0 ? std::atoi(project.c_str() + 5) : 0;
}

std::unique_ptr<Roots> g_roots;
bool g_failed = false;
// Every run of each project, for the summary.
std::map<std::string, std::vector<StartupFigures>> g_runs;

Roots& roots()
{
    if (!g_roots)
        g_roots = std::make_unique<Roots>();
    return *g_roots;
}

void BM_Startup(benchmark::State& state, const char* project)
{
    StartupOptions options;
    options.program = std::string(ZEV_BIN_DIR) + "/zev";
    options.root = roots().root(project);
    options.gstRegistry = roots().registry();
    std::vector<StartupFigures>& runs = g_runs[project];
    for (auto _ : state) {
        StartupFigures figures = runStartup(options);
        if (!figures.projectLoaded) {
            g_failed = true;
            std::fprintf(benchErr(), "%s: project never loaded (%s); the log's end:\n%s", project,
                figures.ending.c_str(), figures.logTail.c_str());
            state.SkipWithError("the project was never loaded");
            break;
        }
        state.SetIterationTime(*figures.projectLoaded / 1000.0);
        runs.push_back(std::move(figures));
    }
    if (runs.empty())
        return;
    // The median of the runs so far: one slow start on a loaded machine
    // moves it by one place, not by its time.
    auto middle = [&](StartupFigures::Ms StartupFigures::*figure) {
        std::vector<double> values;
        for (const StartupFigures& run : runs)
            values.push_back((run.*figure).value_or(0));
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    auto reachedAll = [&](StartupFigures::Ms StartupFigures::*figure) {
        return std::all_of(
            runs.begin(), runs.end(), [&](const StartupFigures& run) { return (run.*figure).has_value(); });
    };
    state.counters["system_ms"] = middle(&StartupFigures::systemFiles);
    state.counters["project_ms"] = middle(&StartupFigures::projectLoaded);
    if (reachedAll(&StartupFigures::eventLoop))
        state.counters["loop_ms"] = middle(&StartupFigures::eventLoop);
    if (reachedAll(&StartupFigures::firstFlip))
        state.counters["frame_ms"] = middle(&StartupFigures::firstFlip);
    if (reachedAll(&StartupFigures::startOver))
        state.counters["start_ms"] = middle(&StartupFigures::startOver);
    long peak = 0;
    for (const StartupFigures& run : runs)
        peak = std::max(peak, run.peakRssKb);
    state.counters["rss_max_kB"] = static_cast<double>(peak);
    if (const int pages = pagesOf(project); pages > 0) {
        if (reachedAll(&StartupFigures::firstFlip))
            state.counters["frame_ms_per_page"] = middle(&StartupFigures::firstFlip) / pages;
        state.counters["rss_kB_per_page"] = static_cast<double>(peak) / pages;
    }
}

// Exec to the first page on the glass, one start an iteration.
void BM_StartupFirstPage(benchmark::State& state, const char* project)
{
    StartupOptions options;
    options.program = std::string(ZEV_BIN_DIR) + "/zev";
    options.root = roots().root(project);
    options.gstRegistry = roots().registry();
    // The first start in a fresh root also moves the project into place: not
    // the start measured here. Once per root, not once per repetition.
    static std::set<std::string> s_settled;
    if (s_settled.insert(options.root).second)
        runStartup(options);
    for (auto _ : state) {
        StartupFigures figures = runStartup(options);
        if (!figures.firstFlip) {
            g_failed = true;
            std::fprintf(benchErr(), "%s: no first page (%s); the log's end:\n%s", project, figures.ending.c_str(),
                figures.logTail.c_str());
            state.SkipWithError("the first page was never shown");
            break;
        }
        state.SetIterationTime(*figures.firstFlip / 1000.0);
    }
}

void BM_FirstPageGoal(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.030);
}

// Exec of "zev --help" to its exit, its text to /dev/null.
void BM_Help(benchmark::State& state)
{
    std::string program = std::string(ZEV_BIN_DIR) + "/zev";
    std::string option = "--help";
    char* argv[] = { program.data(), option.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        int status = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) != pid
            || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            g_failed = true;
            state.SkipWithError("zev --help failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    posix_spawn_file_actions_destroy(&actions);
}

void BM_HelpGoal(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.005);
}

// A start of a large project on a loaded machine can take longer than a
// benchmark's minimum time, which left one start as the figure: each start
// row is repeated and its median reported. A repetition is a fixed number of
// starts: each start ends with the program's own second before it returns,
// which a minimum time of starts as short as the demo's multiplied by twenty.
constexpr int c_startRepetitions = 5;
constexpr int c_startsPerRepetition = 3;

void startRow(benchmark::internal::Benchmark* row)
{
    row->Repetitions(c_startRepetitions);
    // The smoke run of the test build keeps one start a repetition.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
    row->Iterations(c_startsPerRepetition);
#endif
}
// The rows of a fixed number of starts are one start a repetition, so that
// their figure is the median start rather than the mean, which one slow start
// of a loaded machine drags up; the console shows the aggregates alone.
constexpr int c_firstPageStarts = 7;
constexpr int c_helpStarts = 31;

BENCHMARK_CAPTURE(BM_Startup, demo, "demo")->Apply(startRow)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Startup, pages200, "pages200")->Apply(startRow)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Startup, file3mb, "file3mb")->Apply(startRow)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartupFirstPage, demo, "demo")
    ->Iterations(1)
    ->Repetitions(c_firstPageStarts)
    ->DisplayAggregatesOnly()
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPageGoal)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Help)
    ->Iterations(1)
    ->Repetitions(c_helpStarts)
    ->DisplayAggregatesOnly()
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HelpGoal)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// The large projects only where the figures mean something: an optimised
// build without sanitizers (tools/bench).
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
BENCHMARK_CAPTURE(BM_Startup, pages1000, "pages1000")->Apply(startRow)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Startup, pages5000, "pages5000")->Apply(startRow)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Startup, popups10000, "popups10000")
    ->Apply(startRow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

// The page files of a generated project, each opened, read by the program's
// page file reader and closed as the loader does, without the log lines and
// the panel's objects.
void BM_PageFilesAlone(benchmark::State& state, const char* project)
{
    const int count = pagesOf(project);
    const std::string directory = roots().root(project) + "/opt/qel/user/QELPanel/";
    std::vector<std::string> files;
    for (int number = 1; number <= count; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "page%03d.xml", number);
        files.push_back(directory + name);
    }
    for (auto _ : state) {
        CountingPageFactory factory;
        XmlPanelParser reader(c_FixedOne, c_FixedOne, 0, 0, &factory);
        for (const std::string& file : files) {
            GZIODevice device(file.c_str());
            if (!device.open(GZIODevice::c_ModeRead))
                break;
            reader.setDevice(&device);
            reader.parseFile();
            device.close();
            reader.setDevice(nullptr);
        }
        if (factory.pages != count) {
            state.SkipWithError("pages missing");
            break;
        }
        benchmark::DoNotOptimize(factory.elements);
    }
}

BENCHMARK_CAPTURE(BM_PageFilesAlone, pages200, "pages200")->Unit(benchmark::kMillisecond);
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
BENCHMARK_CAPTURE(BM_PageFilesAlone, pages5000, "pages5000")->Unit(benchmark::kMillisecond);
#endif

std::string median(const std::vector<StartupFigures>& runs, StartupFigures::Ms StartupFigures::*figure)
{
    std::vector<double> values;
    for (const StartupFigures& run : runs)
        if ((run.*figure).has_value())
            values.push_back(*(run.*figure));
    if (values.empty())
        return "not reached";
    std::sort(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.1f ms", values[values.size() / 2]);
    if (values.size() < runs.size())
        std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), " (%zu of %zu runs)", values.size(),
            runs.size());
    return text;
}

void printSummary()
{
    std::fprintf(
        benchOut(), "\nStart-up, median of the runs (first frame = first pan of the display in /dev/fb0.var):\n");
    std::fprintf(benchOut(), "%-11s %5s %14s %14s %14s %14s %22s %14s %12s\n", "project", "runs", "system files",
        "setup pages", "project", "event loop", "first frame", "start over", "peak RSS");
    for (const auto& [project, runs] : g_runs) {
        if (runs.empty())
            continue;
        std::vector<long> rss;
        for (const StartupFigures& run : runs)
            rss.push_back(run.peakRssKb);
        std::sort(rss.begin(), rss.end());
        std::fprintf(benchOut(), "%-11s %5zu %14s %14s %14s %14s %22s %14s %9ld kB\n", project.c_str(), runs.size(),
            median(runs, &StartupFigures::systemFiles).c_str(), median(runs, &StartupFigures::setupPages).c_str(),
            median(runs, &StartupFigures::projectLoaded).c_str(), median(runs, &StartupFigures::eventLoop).c_str(),
            median(runs, &StartupFigures::firstFlip).c_str(), median(runs, &StartupFigures::startOver).c_str(),
            rss[rss.size() / 2]);
        std::fprintf(benchOut(), "%-11s last run: %s\n", "", runs.back().ending.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::fprintf(benchOut(),
        "zev start-up, exec to project loaded and to the first frame, peak RSS: compared with nothing "
        "external (no well-known library does this job)\n");
    std::fflush(benchOut());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(benchErr(), "bench_core_startup: %s\n", error.what());
        g_failed = true;
    }
    benchmark::Shutdown();
    printSummary();
    g_roots.reset();
    return g_failed ? 1 : 0;
}
