// The event log: the 150-entry cap, the message cut, the date text and the
// XML export, which xmllint must accept whatever the messages hold.
#include "base/EventLogger.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// What xmllint says of the document: empty when it is well formed.
std::string xmllintErrors(const GfString& document)
{
    std::string dir = (std::filesystem::temp_directory_path() / "zev-eventlog-XXXXXX").string();
    if (!::mkdtemp(dir.data()))
        return "no temporary folder";
    std::string file = dir + "/log.xml";
    std::ofstream(file, std::ios::binary) << document;
    std::string out;
    FILE* p = ::popen(("xmllint --noout '" + file + "' 2>&1").c_str(), "r");
    char buffer[512];
    while (p && std::fgets(buffer, sizeof buffer, p))
        out += buffer;
    int status = p ? ::pclose(p) : -1;
    std::filesystem::remove_all(dir);
    return status == 0 ? out : "xmllint status " + std::to_string(status) + ": " + out;
}

std::time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t { };
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST(EventLogger, KeepsTheNewest150)
{
    EventLogger logger;
    for (int i = 0; i < 151; ++i)
        logger.log(1, "event %d", i);
    EXPECT_EQ(logger.getLogCount(), 150);
    EXPECT_EQ(logger.getLog(0)->getMessage(), "event 1");
    EXPECT_EQ(logger.getLog(149)->getMessage(), "event 150");
    EXPECT_EQ(logger.getLog(-1), nullptr);
    EXPECT_EQ(logger.getLog(150), nullptr);
    logger.clearAllLogs();
    EXPECT_EQ(logger.getLogCount(), 0);
    EXPECT_EQ(logger.getLog(0), nullptr);
}

TEST(EventLogger, MessagesAreCutAt132)
{
    EventLogger logger;
    logger.log(2, "%s", std::string(200, 'm').c_str());
    logger.log(2, "%s", std::string(1000, 'n').c_str());
    logger.addLog(nullptr);
    ASSERT_EQ(logger.getLogCount(), 2);
    EXPECT_EQ(logger.getLog(0)->getMessage(), std::string(132, 'm'));
    EXPECT_EQ(logger.getLog(1)->getMessage(), std::string(132, 'n'));
}

TEST(EventLogger, NamesComeFromTheTable)
{
    struct Row {
        uint32_t id;
        const char* name;
    };
    for (Row r : { Row { 1, "UnknownEvent" }, Row { 8, "BlinkMissTimeout" }, Row { 2048, "WapAuthFailure" },
             Row { 4096, "MasterUrlUdpConnect" }, Row { 16384, "USBConnection" },
             Row { 32768, "MasterNdpUdpConnect" } }) {
        EventLog e(r.id, "");
        EXPECT_STREQ(e.getObjectName(), r.name) << r.id;
    }
    EXPECT_EQ(EventLog(3, "").getObjectName(), nullptr);
    EXPECT_EQ(EventLog(0, "").getObjectName(), nullptr);
}

TEST(EventLogger, DateInLocalTime)
{
    EventLog e(1, "x");
    e.setTime(localTime(2024, 1, 1, 9, 5, 3));
    char date[EventLog::c_dateSize];
    e.formatDate(date);
    EXPECT_STREQ(date, "01-01-2024 MON 09:05:03");
    e.setTime(localTime(2023, 12, 31, 23, 59, 58));
    e.formatDate(date);
    EXPECT_STREQ(date, "12-31-2023 SUN 23:59:58");
}

TEST(EventLogger, EmptyExport)
{
    EventLogger logger;
    GfString out = "kept";
    logger.writeXml(out);
    EXPECT_EQ(out, "kept<?xml version=\"1.0\" ?><PanelLogs></PanelLogs>");
}

TEST(EventLogger, ExportNewestFirstWithEscapes)
{
    EventLogger logger;
    auto* first = new EventLog(32, "a < b & c");
    first->setTime(localTime(2024, 1, 1, 9, 5, 3));
    logger.addLog(first);
    auto* second = new EventLog(3, "'quoted' \"too\" >");
    second->setTime(localTime(2024, 1, 2, 10, 0, 0));
    logger.addLog(second);
    GfString out;
    logger.writeXml(out);
    EXPECT_EQ(out,
        "<?xml version=\"1.0\" ?><PanelLogs>"
        "<Log><Date>01-02-2024 TUE 10:00:00</Date><Name></Name>"
        "<Message>&apos;quoted&apos; &quot;too&quot; &gt;</Message></Log>"
        "<Log><Date>01-01-2024 MON 09:05:03</Date><Name>MasterUrlConnect</Name>"
        "<Message>a &lt; b &amp; c</Message></Log>"
        "</PanelLogs>");
    EXPECT_EQ(xmllintErrors(out), "");
}

// Messages carry network names and peers' texts: any bytes at all.
TEST(EventLogger, ExportStaysWellFormedWhateverTheMessagesHold)
{
    EventLogger logger;
    logger.log(16384, "New AP found, MAC = %s, SSID = %s, Channel = %s", "00:11:22:33:44:55",
        "\x01\x1b[31m\xff\xfe\xc3(</Message>]]>", "06");
    logger.log(1, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 tab\there");
    logger.log(1, "cut in a sequence: %s", (std::string(112, 'x') + "\xe2\x82\xac").c_str());
    GfString out;
    logger.writeXml(out);
    EXPECT_EQ(xmllintErrors(out), "") << out;
    EXPECT_NE(out.find("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 tab\there"), GfString::npos);
    EXPECT_NE(out.find(std::string(112, 'x') + "?</Message>"), GfString::npos);
    GfString escaped;
    EventLogger::escapeXml("\x01\xff<", escaped);
    EXPECT_EQ(escaped, "??&lt;");
}

TEST(EventLogger, ManyThreadsAddAtOnce)
{
    EventLogger logger;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < 100; ++i)
                logger.log(2, "thread %d event %d", t, i);
        });
    GfString out;
    for (int i = 0; i < 20; ++i) {
        out.clear();
        logger.writeXml(out);
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(logger.getLogCount(), 150);
    out.clear();
    logger.writeXml(out);
    EXPECT_EQ(xmllintErrors(out), "");
}

// A reader on another thread keeps the entry it took while the log lets it go:
// the gates put the drop between the take and the read on every run, and what
// the reader sees is still the entry it took.
TEST(EventLogger, AnEntryTakenOutlivesItsDrop)
{
    struct Row {
        const char* name;
        std::function<void(EventLogger&)> drop;
    };
    const Row rows[] = {
        { "cleared", [](EventLogger& logger) { logger.clearAllLogs(); } },
        { "pushed out by the ring",
            [](EventLogger& logger) {
                for (int i = 0; i < EventLogger::c_capacity; ++i)
                    logger.log(1, "newer %d", i);
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EventLogger logger;
        logger.log(64, "oldest");
        logger.log(2, "second");
        std::latch taken(1);
        std::latch dropped(1);
        GfString message;
        uint32_t id = 0;
        std::thread reader([&] {
            auto entry = logger.getLog(0);
            taken.count_down();
            dropped.wait();
            message = entry->getMessage();
            id = entry->getEventId();
        });
        taken.wait();
        row.drop(logger);
        dropped.count_down();
        reader.join();
        EXPECT_EQ(message, "oldest");
        EXPECT_EQ(id, 64u);
        auto first = logger.getLog(0);
        EXPECT_TRUE(first == nullptr || first->getMessage() != "oldest");
    }
}

TEST(EventLogger, OneInstance)
{
    EventLogger* a = nullptr;
    EventLogger* b = nullptr;
    std::thread ta([&] { a = EventLogger::instance(); });
    std::thread tb([&] { b = EventLogger::instance(); });
    ta.join();
    tb.join();
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, EventLogger::instance());
}

} // namespace
