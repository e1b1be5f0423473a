// The panel table's sensor-board commands over the i.MX platform: they
// confirm a change only when the sensor board took it.
#include "AppServices.h"
#include "support/ImxPhalFixture.h"

#include "kv/KvCLI.h"
#include "kv/KvCLIPrinter.h"
#include "phal/PHALKeeper.h"
#include "telnet/IMXTelnetCommands.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

class TextPrinter : public KvCLIPrinter {
public:
    int print(const char* format, ...) override
    {
        char text[1024];
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        out += text;
        return n;
    }
    std::string out;
};

struct SensorCase {
    const char* name;
    const char* line;
    const char* confirmation;
};

class SensorBoardCommand : public imxphaltest::ImxPhalTest, public ::testing::WithParamInterface<SensorCase> {
protected:
    void SetUp() override
    {
        ImxPhalTest::SetUp();
        // A board with the serial sensor board.
        setBoard(6);
        PHALKeeper::getInstance()->setPhal(&make());
        IMXTelnetCommands::registerTable(&registry, appServices());
    }
    void TearDown() override
    {
        PHALKeeper::getInstance()->setPhal(nullptr);
        ImxPhalTest::TearDown();
    }
    std::string run(const char* line)
    {
        printer.out.clear();
        EXPECT_EQ(registry.execute(line, &printer, 1), 1) << line;
        return printer.out;
    }

    KvCLI registry;
    TextPrinter printer;
};

TEST_P(SensorBoardCommand, ConfirmsOnlyWhatTheBoardTook)
{
    // Before init the platform has no sensor link: nothing reaches the board.
    EXPECT_EQ(run(GetParam().line), "");
    phal->init();
    EXPECT_EQ(run(GetParam().line), GetParam().confirmation);
}

INSTANTIATE_TEST_SUITE_P(Table, SensorBoardCommand,
    ::testing::Values(SensorCase { "Led", "sensor led 1", "\r\n  Set LED state to on\r\n" },
        SensorCase { "Nfc", "sensor nfc 0", "\r\n  Set NFC state to off\r\n" }),
    [](const auto& info) { return info.param.name; });

} // namespace
