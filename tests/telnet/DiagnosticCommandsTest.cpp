// The console's log display and settings dialogs, over the program's real
// logger and settings record.
#include "TelnetFixture.h"

#include "base/Logger.h"
#include "support/TestDeadline.h"

#include <ctime>
#include <string>

namespace {

TEST_F(TelnetFixture, ShowLogShowsTheWholeTextOfALongEntry)
{
    TestDeadline deadline(30);
    const std::string text = std::string(1000, 'x') + "END";
    Logger::Instance()->WriteLog(LogCat::Telnet, 1, std::time(nullptr), text.c_str());
    startServer();
    auto client = connectClient();
    std::string out = command(*client, "show log 1 20");
    EXPECT_NE(out.find("     " + text + "\r\n\r\n"), std::string::npos) << out.size();
}

struct EscapeCase {
    const char* name;
    const char* line;
    const char* question; // the end of the dialog's question
};

class CacheDialogEscape : public TelnetFixture, public ::testing::WithParamInterface<EscapeCase> { };

// Escape leaves the setting alone and answers only the dialog's closing line end.
TEST_P(CacheDialogEscape, AnswersTheClosingLineEnd)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    client->send(std::string(GetParam().line) + "\r");
    ASSERT_TRUE(client->waitFor(GetParam().question)) << client->received();
    client->take();
    client->send("\x1b");
    ASSERT_TRUE(client->waitFor(">")) << client->received();
    EXPECT_EQ(client->take(), "\r\n>");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CacheDialogEscape,
    ::testing::Values(EscapeCase { "SetCacheSize", "set cache size", "MB : " },
        EscapeCase { "SetCacheExpire", "set cache expire", "expiration time : " }),
    [](const auto& info) { return info.param.name; });

} // namespace
