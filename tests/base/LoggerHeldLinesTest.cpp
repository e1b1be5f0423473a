// Lines a thread holds back: they reach its receiver formatted, print
// nothing meanwhile, and once logged with logHeld read as Log would have
// printed them; other threads log as ever.
#include "base/Logger.h"
#include "support/LineCollector.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

class Keeper : public LoggerHeldLines {
public:
    // The std::string in the tuple copies the text, so the lines can be compared and replayed
    // after the call that delivered them.
    void heldLine(int category, int level, const char* text) override { lines.emplace_back(category, level, text); }
    std::vector<std::tuple<int, int, std::string>> lines;
};

// The line without its time stamp.
std::string tail(const std::string& line)
{
    // The stamp differs between the direct and the replayed run; from the first '[' on, thread id,
    // category, level and text have to agree. A line without '[' makes substr throw.
    return line.substr(line.find('['));
}

class LoggerHeldLinesTest : public ::testing::Test {
protected:
    void SetUp() override { Logger::Instance()->Enable("xml"); }
    void TearDown() override
    {
        kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Xml), 2);
        Logger::holdLines(nullptr);
    }
};

TEST_F(LoggerHeldLinesTest, HeldLinesPrintNothingAndReadAsLogWouldHave)
{
    LineCollector lines;
    Keeper keeper;
    const std::string longText(3000, 'x'); // beyond the first formatting buffer
    // holdLines returns the receiver it replaces: none here, the keeper when holding ends below.
    EXPECT_EQ(Logger::holdLines(&keeper), nullptr);
    Logger::Instance()->Log(LogCat::Xml, LogLevel::Info, "Xml  Tags=%-5d File=(%s)", 12, "a.xml");
    Logger::Instance()->Print("printed %d", 7);
    Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "long %s", longText.c_str());
    std::thread other([] { Logger::Instance()->Log(LogCat::Xml, LogLevel::Error, "from another thread"); });
    // Joined before holding ends, so the other thread's line comes out while this thread still
    // holds its own.
    other.join();
    EXPECT_EQ(Logger::holdLines(nullptr), &keeper);
    ASSERT_EQ(lines.lines().size(), 1u) << "only the other thread's line";
    EXPECT_NE(lines.lines()[0].find("from another thread"), std::string::npos);

    ASSERT_EQ(keeper.lines.size(), 3u);
    EXPECT_EQ(
        keeper.lines[0], std::make_tuple(LogCat::Xml, LogLevel::Info, std::string("Xml  Tags=12    File=(a.xml)")));
    // Print takes no category or level; its line arrives as Debug at Diag, which logHeld needs to
    // replay it alike.
    EXPECT_EQ(keeper.lines[1], std::make_tuple(LogCat::Debug, LogLevel::Diag, std::string("printed 7")));
    EXPECT_EQ(std::get<2>(keeper.lines[2]), "long " + longText);

    // The same three calls without a receiver give the reference. They are copied into expected
    // before the second collector exists, so replayed lines cannot mix with them.
    LineCollector direct;
    Logger::Instance()->Log(LogCat::Xml, LogLevel::Info, "Xml  Tags=%-5d File=(%s)", 12, "a.xml");
    Logger::Instance()->Print("printed %d", 7);
    Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn, "long %s", longText.c_str());
    const std::vector<std::string> expected = direct.lines();
    ASSERT_EQ(expected.size(), 3u);
    LineCollector replayed;
    for (const auto& [category, level, text] : keeper.lines)
        Logger::Instance()->logHeld(category, level, text.c_str());
    ASSERT_EQ(replayed.lines().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(tail(replayed.lines()[i]), tail(expected[i]));
}

} // namespace
