// A page file past what a page may hold (a gzip bomb, a plain file too
// large, too many elements or buttons) is refused with a line naming it,
// whether the loading thread or a helper reads it; the pages before and after
// it load.
#include "PanelRecording.h"

#include "support/GzipRepeat.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string c_Head = "<?xml version=\"1.0\"?>\n<root><page type=\"page\"><name>Bad</name>";
const std::string c_Tail = "</page></root>\n";

using gzrepeat::repeated;

struct BoundRow {
    const char* name;
    // The bad page file's bytes.
    std::function<std::string()> file;
    const char* why;
};

void PrintTo(const BoundRow& row, std::ostream* out)
{
    *out << row.name;
}

class XmlPageBounds : public SysRootTest, public ::testing::WithParamInterface<BoundRow> {
protected:
    void SetUp() override
    {
        xmltest::loadFrom(loader, sysroot.path("/opt/qel/user/"), &settings);
        Logger::Instance()->Enable("xml");
        std::string list = "<?xml version=\"1.0\"?>\n<root><supportFileList><colorFile>pal.xma</colorFile>"
                           "</supportFileList><pageList type=\"page\">";
        for (const char* file : { "first.xml", "bad.xml", "last.xml" })
            list += std::string("<pageEntry><name>") + file + "</name><file>" + file + "</file></pageEntry>";
        write("prj.leq", list + "</pageList></root>\n");
        write("pal.xma",
            "<?xml version=\"1.0\"?>\n<root><paletteData><color index=\"1\">#FF0000</color></paletteData>"
            "</root>\n");
        for (const char* name : { "First", "Last" })
            write(std::string(name == std::string("First") ? "first" : "last") + ".xml",
                std::string("<?xml version=\"1.0\"?>\n<root><page type=\"page\"><name>") + name
                    + "</name><button type=\"general\"><lt>1</lt></button></page></root>\n");
    }
    void TearDown() override
    {
        loader->setSettings(LocalInfo::getInstance());
        loader->setTargets(nullptr);
        loader->setPageReaders(readersBefore);
        kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Xml), 2);
    }
    void write(const std::string& file, const std::string& text) const
    {
        sysroot.write("/opt/qel/user/QELPanel/" + file, text);
    }

    XmlFileLoader* loader = XmlFileLoader::getInstance();
    const int readersBefore = loader->pageReaders();
    LocalInfo settings;
};

TEST_P(XmlPageBounds, ThePageIsRefusedByNameAndTheOthersLoad)
{
    const std::string bad = GetParam().file();
    ASSERT_FALSE(bad.empty());
    write("bad.xml", bad);
    // One reader: the loading thread reads the file; four: a helper does.
    for (int readers : { 1, 4 }) {
        SCOPED_TRACE(readers);
        xmltest::RecordingTargets targets;
        LineCollector lines;
        EXPECT_TRUE(xmltest::loadProject(loader, targets, readers));
        // The bad page's buttons before the bound went to the factory; the
        // page drops them.
        std::vector<std::string> pages;
        std::copy_if(targets.factory.calls.begin(), targets.factory.calls.end(), std::back_inserter(pages),
            [](const std::string& call) { return call.rfind("button", 0) != 0; });
        const std::vector<std::string> expected { "begin page", "add page First 0,0 0x0", "begin page", "drop",
            "begin page", "add page Last 0,0 0x0" };
        EXPECT_EQ(pages, expected);
        const std::string line = "XmlFileLoader::loadFile file=" + sysroot.path("/opt/qel/user/QELPanel/bad.xml")
            + " is refused: " + GetParam().why + "; it is left out and the load goes on";
        EXPECT_EQ(lines.with(line).size(), 1u) << line;
        EXPECT_TRUE(lines.with("is damaged").empty());
        EXPECT_EQ(lines.with("Xml  END ProjectFiles").size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, XmlPageBounds,
    ::testing::Values(
        // 15 MiB on disk would inflate to 10 GiB; this one, 1 MiB on disk,
        // to 1 GiB of elements no table names.
        BoundRow { "GzipBomb",
            [] { return gzrepeat::gzipRepeated(c_Head, repeated("<x></x>", (1 << 20) / 7), 1024, c_Tail); },
            "it is larger than 16777216 bytes" },
        BoundRow { "PlainFileTooLarge",
            [] { return c_Head + repeated("<x></x>", XmlPanelParser::c_MaxPageFileBytes / 7) + c_Tail; },
            "it is larger than 16777216 bytes" },
        BoundRow { "TooManyElements",
            [] { return c_Head + repeated("<name>N</name>", XmlPanelParser::c_MaxPageElements) + c_Tail; },
            "its pages hold more than 65536 elements" },
        BoundRow { "TooManyButtons",
            [] {
                return c_Head + repeated("<button type=\"general\"></button>", XmlPanelParser::c_MaxPageElements)
                    + c_Tail;
            },
            "its pages hold more than 65536 elements" },
        BoundRow { "TooManyStateElements",
            [] {
                return c_Head + "<button type=\"general\"><sr number=\"1\">"
                    + repeated("<te>x</te>", XmlPanelParser::c_MaxPageElements) + "</sr></button>" + c_Tail;
            },
            "its pages hold more than 65536 elements" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
