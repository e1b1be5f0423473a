// The helpers of a page load under load: hundreds of page files, more than
// their window, read by one to four helpers while the loading thread takes
// the recordings in turn. Every round hands the factory what one reader alone
// makes. Built a second time with ThreadSanitizer (see this folder's
// CMakeLists.txt), so this is what the race and lock-order detector sees.
#include "PanelRecording.h"

#include "base/Logger.h"
#include "loader/XmlFileLoader.h"
#include "loader/XmlPageFileReaders.h"
#include "loader/XmlPanelParser.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int c_Files = 300;

// What the loading thread makes of the jobs with that many helpers.
std::vector<std::string> readAll(const std::vector<XmlPageFileReaders::Job>& jobs, int helpers)
{
    xmltest::RecordingFactory factory;
    XmlPanelParser own(c_FixedOne, c_FixedOne, 0, 0, &factory);
    XmlPageFileReaders readers(jobs, helpers, 0, 0, true);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (std::optional<XmlPageFileRecording::Take> take = readers.take(i)) {
            XmlPageFileRecording::replay(*take, &factory);
            readers.giveBack(std::move(*take));
        } else {
            long tags = 0;
            XmlFileLoader::readFile(jobs[i].path, own, nullptr, &tags);
        }
    }
    return factory.calls;
}

TEST(XmlPageReadersStress, EveryRoundMakesWhatOneReaderMakes)
{
    TempSysRoot root;
    std::vector<XmlPageFileReaders::Job> jobs;
    for (int i = 0; i < c_Files; ++i) {
        const std::string n = std::to_string(i);
        std::string body
            = "<?xml version=\"1.0\"?>\n<root><page type=\"page\"><name>P" + n + "</name><width>" + n + "</width>";
        for (int b = 0; b <= i % 5; ++b)
            body += "<button type=\"general\"><lt>" + std::to_string(b) + "</lt><sr number=\"" + (b == 3 ? "0" : "1")
                + "\"><te>" + n + "</te></sr></button>";
        body += "</page></root>\n";
        const std::string file = "/opt/qel/user/p" + n + ".xml";
        root.write(file, i == 123 ? body.substr(0, body.size() / 2) : body);
        jobs.push_back({ GfString(root.path(file)), c_FixedOne, c_FixedOne, 0 });
    }
    const std::vector<std::string> alone = readAll(jobs, 0);
    ASSERT_GT(alone.size(), static_cast<std::size_t>(c_Files));
    for (int round = 0; round < 8; ++round) {
        const int helpers = 1 + round % 4;
        SCOPED_TRACE(helpers);
        ASSERT_EQ(readAll(jobs, helpers), alone);
    }
}

} // namespace
