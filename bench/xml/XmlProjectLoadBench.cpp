// Loading a generated project of 200 pages the way start-up loads one: the
// project file, then every page file of its page list. The program's readers
// build the model records (every element of every button and state copied
// into them) for a factory that counts them; expat and pugixml only walk the
// same files, so the comparison flatters them.
#include "BenchXmlWalks.h"
#include "CountingPageFactory.h"

#include "base/GZIODevice.h"
#include "loader/ProjectPanelReceiver.h"
#include "loader/XmlPanelParser.h"
#include "loader/XmlProjectParser.h"
#include "resources/PageFileList.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace benchxml;

namespace {

constexpr int c_PageCount = 200;

// Writes the same project twice, into a plain and a gzip directory. The file names are identical
// in both, without a ".gz" ending, because the project file lists its pages as "page0.xml" and so
// on; choosing the directory is then enough to choose the format.
struct Project {
    BenchDirectory plain;
    BenchDirectory gzip;
    std::size_t bytes = 0;
    Project()
    {
        const std::string project = makeProjectFile(c_PageCount);
        writePlain(plain.path("prj.leq"), project);
        writeGzip(gzip.path("prj.leq"), project);
        bytes = project.size();
        for (int i = 0; i < c_PageCount; ++i) {
            // 8192 is a lower bound: makePageFile stops after the first whole button that reaches
            // it, so the real sizes are added up for the byte rate.
            const std::string page = makePageFile(8192, "Page " + std::to_string(i));
            const std::string name = "page" + std::to_string(i) + ".xml";
            writePlain(plain.path(name), page);
            writeGzip(gzip.path(name), page);
            bytes += page.size();
        }
    }
    // The path of an empty name is the directory with its trailing slash, so callers can append a
    // file name directly.
    std::string directory(int compressed) const { return compressed ? gzip.path("") : plain.path(""); }
};

const Project& project()
{
    static const Project made;
    return made;
}

// Discards what the project parser reports about the panel, so that no panel work enters the
// timing.
class QuietPanel : public ProjectPanelReceiver {
public:
    void setParameter(int, const char*, const XmlAttributes*) override { }
    bool setUserIrPort(int, std::uint32_t) override { return true; }
    void addResource(const ProjectResourceRecord&) override { }
    void addSubpageGroup(const SubpageGroupRecord&) override { }
    bool loadingSetupPages() const override { return false; }
};

// True means that the file was opened. The device lives just for this call, so a parser that is
// used again must be given a new one first, as happens here for each page.
bool load(XmlParser& parser, const std::string& path)
{
    GZIODevice device(path.c_str());
    if (!device.open(GZIODevice::c_ModeRead))
        return false;
    parser.setDevice(&device);
    parser.parseFile();
    device.close();
    return true;
}

void label(benchmark::State& state)
{
    state.SetLabel(state.range(0) ? "gzip" : "plain");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * project().bytes));
}

// The project file has to be loaded before the pages, since its parse fills the page list that the
// loop then follows.
void BM_LoadProject200(benchmark::State& state)
{
    const std::string directory = project().directory(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PageFileList* list = PageFileList::getInstance();
        // The list is a single shared instance that outlasts the round; without the clear, the
        // pages of earlier rounds would be loaded again.
        list->clear();
        QuietPanel panel;
        XmlProjectParser projectParser(c_FixedOne, c_FixedOne, &panel);
        load(projectParser, directory + "prj.leq");
        CountingPageFactory factory;
        XmlPanelParser pages(c_FixedOne, c_FixedOne, 0, 0, &factory);
        for (std::size_t i = 0; i < list->count(); ++i)
            load(pages, directory + std::string(list->getPageFile(i)));
        // The page count is the check on the whole chain: an empty list or a page file that does
        // not open leaves it short of 200.
        if (factory.pages != c_PageCount)
            state.SkipWithError("pages missing");
        benchmark::DoNotOptimize(factory.elements);
    }
    label(state);
}
BENCHMARK(BM_LoadProject200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Runs one walk over the project file and its pages, adding all of them into one set of counters.
// The walk takes a mutable string so that pugixml can parse in place.
template <class Walk> void loadWith(benchmark::State& state, Walk walk)
{
    const std::string directory = project().directory(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ExpatWalk counts;
        std::string bytes = readAll(directory + "prj.leq");
        bool ok = walk(bytes, counts);
        // The page names are built from the index and not read from the project file. A failed
        // walk ends the loop through ok, and the round is then reported as an error.
        for (int i = 0; i < c_PageCount && ok; ++i) {
            bytes = readAll(directory + "page" + std::to_string(i) + ".xml");
            ok = walk(bytes, counts);
        }
        if (!ok)
            state.SkipWithError("walk failed");
        benchmark::DoNotOptimize(counts.ids);
    }
    label(state);
}

void BM_LoadProject200Expat(benchmark::State& state)
{
    // The lambda gives expatWalk, which takes a const string, the same signature as the pugixml
    // walk.
    loadWith(state, [](std::string& bytes, ExpatWalk& walk) { return expatWalk(bytes, walk); });
}
BENCHMARK(BM_LoadProject200Expat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadProject200Pugixml(benchmark::State& state)
{
    loadWith(state, [](std::string& bytes, ExpatWalk& walk) { return pugiWalk(bytes, walk); });
}
BENCHMARK(BM_LoadProject200Pugixml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
