// The page files of a load read by helper threads ahead of the loading
// thread: the factory gets the same calls with the same records, and the log
// the same lines in the same order, as when the loading thread reads every
// file itself; a damaged, a missing and a compressed page file among many.
#include "PanelRecording.h"

#include "support/LineCollector.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

constexpr int c_Pages = 240;

std::string elements(const std::vector<XmlElementRecord>& list)
{
    std::string out;
    for (const XmlElementRecord& e : list)
        out += " " + std::to_string(e.id) + "=" + std::string(e.text) + "[" + std::string(e.attributeName) + "="
            + std::string(e.attributeValue) + "]";
    return out;
}

std::string states(const std::vector<PanelStateRecord>& list)
{
    std::string out;
    for (const PanelStateRecord& s : list)
        out += " state " + std::to_string(s.index) + ":" + elements(s.elements);
    return out;
}

// Page i of the project: its own elements and states, buttons with states,
// some of them refused (for their log lines), every tenth a popup.
std::string pageFile(int i)
{
    const std::string n = std::to_string(i);
    std::string body = std::string("<page type=\"") + (i % 10 == 0 ? "subpage\" popupType=\"popup" : "page")
        + "\"><name>P" + n + "</name><left>" + n + "</left><width>800</width><height>480</height>"
        + "<sr number=\"1\"><cf>Red</cf><bm>p" + n + ".png</bm></sr>";
    for (int b = 0; b < 1 + i % 4; ++b) {
        const std::string m = std::to_string(b);
        body += "<button type=\"" + std::string(b == 2 ? "listBox" : "general") + "\"><bi>" + m + "</bi><lt>" + m
            + "</lt><tp>" + n + "</tp><wt>40</wt><ht>20</ht><vp>" + std::to_string(b % 2)
            + "</vp><sr number=\"1\"><te>T" + n + "." + m + "</te><cb>Blue</cb></sr><sr number=\""
            + (i % 7 == 0 && b == 0 ? "0" : "2") + "\"><te>on</te></sr></button>";
    }
    if (i % 9 == 0)
        body += "<button type=\"nothing\"><lt>1</lt></button>";
    return "<?xml version=\"1.0\"?>\n<root>" + body + "</page></root>\n";
}

class XmlPageReaders : public SysRootTest {
protected:
    void SetUp() override
    {
        xmltest::loadFrom(loader, sysroot.path("/opt/qel/user/"), &settings);
        Logger::Instance()->Enable("xml");
        Logger::Instance()->Enable("debug");

        std::string list = "<?xml version=\"1.0\"?>\n<root><supportFileList><colorFile>pal.xma</colorFile>"
                           "</supportFileList><pageList type=\"page\">";
        auto entry = [&](const std::string& file) {
            list += "<pageEntry><name>" + file + "</name><file>" + file + "</file></pageEntry>";
        };
        for (int i = 1; i <= c_Pages; ++i) {
            const std::string file = "page" + std::to_string(i) + ".xml";
            entry(file);
            std::string text = pageFile(i);
            if (i == 77) // cut short inside its first button
                text = text.substr(0, text.find("<button") + 40);
            if (i == 150)
                continue; // listed, never written
            if (i == 200)
                writeCompressed(file, text);
            else
                write(file, text);
        }
        entry("page3.xml"); // a second entry for a file already read
        write("prj.leq", list + "</pageList></root>\n");
        write("pal.xma",
            "<?xml version=\"1.0\"?>\n<root><paletteData><color index=\"1\">#FF0000</color></paletteData>"
            "</root>\n");
    }
    void TearDown() override
    {
        loader->setSettings(LocalInfo::getInstance());
        loader->setTargets(nullptr);
        loader->setPageReaders(readersBefore);
        kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Xml), 2);
        kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Debug), 2);
    }

    void write(const std::string& file, const std::string& text) const
    {
        sysroot.write("/opt/qel/user/QELPanel/" + file, text);
    }
    void writeCompressed(const std::string& file, const std::string& text) const
    {
        gzFile out = gzopen(sysroot.path("/opt/qel/user/QELPanel/" + file).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        gzwrite(out, text.data(), static_cast<unsigned>(text.size()));
        gzclose(out);
    }

    // What one load with that many readers made: every factory call with its
    // whole record, then every log line from its thread id on (the time
    // stamp differs from run to run).
    std::vector<std::string> load(int readers)
    {
        xmltest::RecordingTargets targets;
        LineCollector lines;
        EXPECT_TRUE(xmltest::loadProject(loader, targets, readers));
        std::vector<std::string> out;
        std::size_t button = 0;
        std::size_t page = 0;
        for (const std::string& call : targets.factory.calls) {
            std::string line = call;
            if (call.rfind("button", 0) == 0) {
                const PanelButtonRecord& b = targets.factory.buttons.at(button++);
                line += " scale " + std::to_string(b.xScale) + "," + std::to_string(b.yScale) + elements(b.elements)
                    + states(b.states);
            } else if (call.rfind("add", 0) == 0) {
                const PanelPageRecord& p = targets.factory.pages.at(page++);
                line += " scale " + std::to_string(p.xScale) + "," + std::to_string(p.yScale) + elements(p.elements)
                    + states(p.states);
            }
            out.push_back(line);
        }
        for (const std::string& line : lines.lines()) {
            if (line.find("END ProjectFiles") != std::string::npos)
                continue; // its time
            const std::size_t from = line.find('[');
            out.push_back(from == std::string::npos ? line : line.substr(from));
        }
        return out;
    }

    XmlFileLoader* loader = XmlFileLoader::getInstance();
    const int readersBefore = loader->pageReaders();
    LocalInfo settings;
};

TEST_F(XmlPageReaders, HelpersMakeWhatTheLoadingThreadAloneMakes)
{
    const std::vector<std::string> alone = load(1);
    // The load as a whole is what the checks below stand on.
    auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (const std::string& line : alone)
            n += line.find(text) != std::string::npos;
        return n;
    };
    ASSERT_EQ(count("Loading file"), c_Pages + 5u)
        << "the project file, its four support files and every page file once";
    ASSERT_EQ(count("is damaged"), 1u);
    ASSERT_EQ(count("ERROR opening file=page150.xml"), 1u);
    ASSERT_EQ(count("File=(page200.xml)"), 1u);
    ASSERT_GT(count("parseState Number Error"), 0u);
    ASSERT_GT(count("parseButton Attribute Error"), 0u);
    ASSERT_EQ(count("1 page entries name a file already read"), 1u);
    ASSERT_EQ(std::count(alone.begin(), alone.end(), "drop"), 1);

    for (int readers : { 2, 4 }) {
        SCOPED_TRACE(readers);
        const std::vector<std::string> helped = load(readers);
        ASSERT_EQ(helped.size(), alone.size());
        for (std::size_t i = 0; i < alone.size(); ++i)
            ASSERT_EQ(helped[i], alone[i]) << "entry " << i;
    }
}

TEST_F(XmlPageReaders, ReadersAreAtLeastOne)
{
    loader->setPageReaders(0);
    EXPECT_EQ(loader->pageReaders(), 1);
    loader->setPageReaders(4);
    EXPECT_EQ(loader->pageReaders(), 4);
}

} // namespace
