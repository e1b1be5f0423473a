// Firmware downloads over the pseudo-terminal into the simulator's store
// mode: both families' files, flash maps and block headers, retries, and
// files refused before the microcontroller is touched.
#include "core/App.h"
#include "core/SetupInterface.h"
#include "matrix/MatrixInputHandler.h"
#include "matrix/MatrixInputManager.h"
#include "settings/LocalInfo.h"
#include "support/Eventually.h"
#include "support/MatrixSimulator.h"
#include "support/ServiceSlot.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Runs the handler's firmware download end to end against the simulator at the other end of the
// line. A test writes an image file under the temporary root, sets up the simulator with commands
// such as "family", "failblocks" or "ident", and calls burnPSOCFile. It then compares the return
// value with what the simulator reports when store mode ends. The simulator must be ready before
// the handler opens its line, and the handler is destroyed first.
class MatrixDownload : public SysRootTest {
protected:
    void SetUp() override
    {
        App::m_pInstance = &app;
        sim = std::make_unique<MatrixSimulator>(sysroot.path(""));
        ASSERT_TRUE(sim->ready());
        handler = std::make_unique<MatrixInputHandler>(
            MatrixInputHandler::c_device, MatrixInputHandler::lineFlags(), MatrixInputHandler::lineSpeed());
        ASSERT_TRUE(handler->lineOpen());
    }
    void TearDown() override
    {
        handler.reset();
        sim.reset();
        App::m_pInstance = nullptr;
    }
    // Each line holds eight hex values, so the image is lines * 8 bytes: 1536 lines make 12288
    // bytes, or 192 blocks of 64. The extra text is appended unchanged, which lets a test add one
    // malformed line after good ones.
    std::string psocFile(size_t lines, const std::string& extra = "")
    {
        const std::string path = sysroot.path("/tmp/psoc.hex");
        std::ofstream out(path);
        for (size_t i = 0; i < lines; ++i) {
            char line[64];
            // The first value is the low byte of the line number, so neighbouring lines differ;
            // the pattern starts again after 256 lines.
            std::snprintf(
                line, sizeof line, "%x %x %x %x %x %x %x %x\n", unsigned(i & 0xFF), 1u, 2u, 3u, 4u, 5u, 6u, 0xffu);
            out << line;
        }
        out << extra;
        return path;
    }
    // The size is in bytes here, not in lines. The cast keeps the low byte of i * 7, a pattern
    // that repeats every 256 bytes.
    std::string hcs12File(size_t size)
    {
        const std::string path = sysroot.path("/tmp/hcs12.bin");
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i * 7));
        return path;
    }
    std::string exitLine()
    {
        // A timeout gives the text "no exit" instead of an empty line, so a failed comparison
        // shows what went wrong.
        std::string line;
        return sim->waitLine("store exit", 20s, &line) ? line : "no exit";
    }
    size_t linesStarting(const std::string& prefix)
    {
        size_t n = 0;
        // rfind with position 0 matches only at the start of a line, and the comparison adds 0 or
        // 1 to the count.
        for (const auto& line : sim->takeSkipped())
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    App app;
    // The manager's own setup pages: the application's registry holds none.
    ServiceSlot<SetupInterface> setup;
    std::unique_ptr<MatrixSimulator> sim;
    std::unique_ptr<MatrixInputHandler> handler;
    LocalInfo settings;
};

// The number of failures is handed to the simulator's "failblocks"; succeeds is the result
// expected from the whole download.
struct RetryCase {
    const char* name;
    int failures;
    bool succeeds;
};

class MatrixPsocRetries : public MatrixDownload, public ::testing::WithParamInterface<RetryCase> { };

INSTANTIATE_TEST_SUITE_P(Blocks, MatrixPsocRetries,
    ::testing::Values(RetryCase { "CleanLine", 0, true }, RetryCase { "ThreeFailuresAreRetried", 3, true },
        RetryCase { "FourFailuresEndTheDownload", 4, false }),
    [](const auto& info) { return std::string(info.param.name); });

// Three failed attempts are absorbed by retries and the fourth ends the download. The failures hit
// the first block, which is why the failing case reports no block written at all.
TEST_P(MatrixPsocRetries, WholeImageFromAddressZero)
{
    ASSERT_TRUE(sim->command("failblocks " + std::to_string(GetParam().failures)));
    const std::string path = psocFile(1536);
    EXPECT_EQ(handler->burnPSOCFile(path.c_str(), 2, nullptr), GetParam().succeeds);
    EXPECT_FALSE(handler->downloading());
    if (GetParam().succeeds) {
        EXPECT_EQ(exitLine(), "store exit blocks=192 bytes=12288");
        // Repeated blocks count towards the download size, 64 bytes for each failure: three
        // failures give 12288 + 192 = 12480, while the simulator still stores 12288.
        EXPECT_EQ(handler->downloadSize(), 12288 + 64 * GetParam().failures);
    } else {
        // Store mode is left all the same, nothing written.
        EXPECT_EQ(exitLine(), "store exit blocks=0 bytes=0");
    }
    // The line is the reading loop's again.
    uint8_t ping[6] = { 'i', 0, 1, 0, 0, 0 };
    // A send is refused while a download holds the line, so a successful one shows that the line
    // was released after success and failure alike.
    EXPECT_TRUE(handler->sendPacket(ping));
}

// 20000 bytes fill 312.5 blocks, so the image is rounded up to 313 blocks, 313 * 64 = 20032 bytes.
// It is larger than the 16384 bytes that fit in the low window, so the rest goes to the other one.
TEST_F(MatrixDownload, HcsImageIsRoundedAndSplitOverBothWindows)
{
    handler->setHcs12(true);
    ASSERT_TRUE(sim->command("family hcs12"));
    const std::string path = hcs12File(20000);
    ASSERT_TRUE(handler->burnPSOCFile(path.c_str(), 1, nullptr));
    EXPECT_EQ(exitLine(), "store exit blocks=313 bytes=20032");
    EXPECT_EQ(handler->downloadSize(), 20032);
}

// 16384 bytes are exactly 256 blocks, the largest image that needs no second window; a block
// header starting with "c" would mean that the boundary is off by one.
TEST_F(MatrixDownload, HcsSmallImageStaysInTheLowWindow)
{
    handler->setHcs12(true);
    ASSERT_TRUE(sim->command("family hcs12"));
    const std::string path = hcs12File(16384);
    ASSERT_TRUE(handler->burnPSOCFile(path.c_str(), 1, nullptr));
    // Waiting for the exit line comes first, so the block lines printed before it are there to be
    // counted.
    EXPECT_EQ(exitLine(), "store exit blocks=256 bytes=16384");
    EXPECT_EQ(linesStarting("block c"), 0U);
}

// A single failure ends this family's download, where the PSoC family survives three.
TEST_F(MatrixDownload, HcsBlockFailureIsNotRetried)
{
    handler->setHcs12(true);
    ASSERT_TRUE(sim->command("family hcs12"));
    ASSERT_TRUE(sim->command("failblocks 1"));
    const std::string path = hcs12File(1000);
    EXPECT_FALSE(handler->burnPSOCFile(path.c_str(), 1, nullptr));
    EXPECT_EQ(exitLine(), "store exit blocks=0 bytes=0");
}

// The lines field is a line count for a PSoC file but a byte count for an HCS12 file, and extra is
// used by the PSoC rows only.
struct BadFileCase {
    const char* name;
    bool hcs12;
    size_t lines;
    std::string extra;
};

class MatrixBadFile : public MatrixDownload, public ::testing::WithParamInterface<BadFileCase> { };

// The limits are passed by the smallest step: 100 is hex, so 256, one over a byte; 1537 lines are
// 12296 bytes against 12288; 32769 is one byte over 32 KiB.
INSTANTIATE_TEST_SUITE_P(Files, MatrixBadFile,
    ::testing::Values(BadFileCase { "PsocLineWithSevenBytes", false, 10, "1 2 3 4 5 6 7\n" },
        BadFileCase { "PsocValueOverAByte", false, 10, "1 2 3 4 5 6 7 100\n" },
        BadFileCase { "PsocImageTooLong", false, 1537, "" }, BadFileCase { "PsocEmpty", false, 0, "" },
        BadFileCase { "HcsEmpty", true, 0, "" }, BadFileCase { "HcsOver32KiB", true, 32769, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(MatrixBadFile, RefusedBeforeTheMicrocontrollerIsTouched)
{
    handler->setHcs12(GetParam().hcs12);
    const std::string path
        = GetParam().hcs12 ? hcs12File(GetParam().lines) : psocFile(GetParam().lines, GetParam().extra);
    EXPECT_FALSE(handler->burnPSOCFile(path.c_str(), 2, nullptr));
    EXPECT_FALSE(handler->downloading());
    ASSERT_TRUE(sim->command("version 1 2 3 4"));
    EXPECT_EQ(linesStarting("rx short 53"), 0U);
    std::string line;
    // The line above looks at what has already arrived; this wait catches a late frame. Passing
    // means running into the timeout, so each row takes the full 300 ms.
    EXPECT_FALSE(sim->waitLine("rx short 53", 300ms, &line));
}

// The setup pages hear of each written block once, retries included.
class ProgressPages : public SetupInterface {
public:
    void showSetupPage() override { }
    void showDownloadProgress(uint32_t done, uint32_t total) override { shown.push_back({ done, total }); }
    std::vector<std::pair<uint32_t, uint32_t>> shown;
};

// The size is in lines or bytes as the family's file helper takes it; image is the total the pages
// must be shown, after rounding up to whole blocks.
struct ProgressCase {
    const char* name;
    bool hcs12;
    size_t size;
    int failures;
    uint32_t image;
};

class MatrixProgress : public MatrixDownload, public ::testing::WithParamInterface<ProgressCase> { };

INSTANTIATE_TEST_SUITE_P(Blocks, MatrixProgress,
    ::testing::Values(ProgressCase { "Psoc", false, 1536, 0, 12288 },
        ProgressCase { "PsocRetriedBlock", false, 1536, 2, 12288 }, ProgressCase { "Hcs", true, 20000, 0, 20032 }),
    [](const auto& info) { return std::string(info.param.name); });

// The first number shown is the offset at which the block starts, not the bytes finished: 20032
// bytes give 313 calls, from 0 up to 19968, and never the total itself. Two failed attempts add no
// calls.
TEST_P(MatrixProgress, EachWrittenBlockIsShown)
{
    ProgressPages pages;
    handler->setHcs12(GetParam().hcs12);
    if (GetParam().hcs12) {
        ASSERT_TRUE(sim->command("family hcs12"));
    }
    ASSERT_TRUE(sim->command("failblocks " + std::to_string(GetParam().failures)));
    const std::string path = GetParam().hcs12 ? hcs12File(GetParam().size) : psocFile(GetParam().size);
    const bool burnt = handler->burnPSOCFile(path.c_str(), 1, &pages);
    const auto shown = pages.shown;
    ASSERT_TRUE(burnt);
    const uint32_t image = GetParam().image;
    ASSERT_EQ(shown.size(), (image + 63) / 64);
    for (size_t i = 0; i < shown.size(); ++i)
        ASSERT_EQ(shown[i], std::make_pair(static_cast<uint32_t>(i * 64), image)) << i;
}

TEST_F(MatrixDownload, MissingFileLeavesTheLineFree)
{
    const std::string path = sysroot.path("/tmp/none.hex");
    EXPECT_FALSE(handler->burnPSOCFile(path.c_str(), 2, nullptr));
    EXPECT_FALSE(handler->downloading());
}

} // namespace

namespace {

// The input manager's upgrade: the reading loop gives the line to the
// download and takes it back; the filters go out again after it.
TEST_F(MatrixDownload, UpgradeStopsAndRestartsTheReadingLoop)
{
    // The manager shares the handler, so ownership moves out of the fixture and TearDown finds its
    // pointer empty.
    auto shared = std::shared_ptr<MatrixInputHandler>(std::move(handler));
    MatrixInputManager manager(shared, settings, setup.ref(), false, programTimers());
    // The reading loop has to run before the version query, since it is what picks up the reply.
    shared->startReading();
    // Hardware id 2: the PSoC family, the simulator's default store mode.
    ASSERT_TRUE(sim->command("version 1 0 2 3"));
    ASSERT_TRUE(manager.getVersion(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(shared->isHcs12());
    // Sixteen lines are only 128 bytes, yet all 192 blocks are expected: a short PSoC file is
    // still written as a full image.
    const std::string path = psocFile(16);
    EXPECT_TRUE(manager.upgradeMicrocontroller(path.c_str(), 2));
    EXPECT_EQ(exitLine(), "store exit blocks=192 bytes=12288");
    std::string line;
    EXPECT_TRUE(sim->waitLine("rx short 4602", 5s, &line));
    EXPECT_TRUE(shared->reading());
    // The loop reads again: a query is answered.
    uint8_t packet[6] = { 'i', 0, 1, 0, 0, 0 };
    EXPECT_TRUE(shared->queryPacket(packet));
    shared->stopReading();
}

} // namespace

namespace {

// While store mode is being entered the line is the download's: sends and
// queries are refused at once.
TEST_F(MatrixDownload, SendsAndQueriesWaitForNoDownload)
{
    // Without an identification answer the download stays in its entry phase for a while before it
    // fails, which gives this thread time to try the line.
    ASSERT_TRUE(sim->command("ident none"));
    handler->setDownloadTimeScale(0.5);
    const std::string path = psocFile(8);
    std::thread download([&] { EXPECT_FALSE(handler->burnPSOCFile(path.c_str(), 2, nullptr)); });
    ASSERT_TRUE(eventually([&] { return handler->downloading(); }));
    uint8_t packet[6] = { 'i', 0, 1, 0, 0, 0 };
    EXPECT_FALSE(handler->queryPacket(packet));
    EXPECT_FALSE(handler->sendPacket(packet));
    download.join();
    EXPECT_FALSE(handler->downloading());
    // 0x69 is 'i', the type of both refused packets: neither may have reached the simulator, not
    // even after the download ended.
    EXPECT_EQ(linesStarting("rx short 69"), 0U);
}

// An IDENT answer other than 0xEB: the line is drained, the download fails.
TEST_F(MatrixDownload, WrongIdentAnswerFails)
{
    ASSERT_TRUE(sim->command("ident 0102"));
    handler->setDownloadTimeScale(0.5);
    const std::string path = psocFile(8);
    EXPECT_FALSE(handler->burnPSOCFile(path.c_str(), 2, nullptr));
    EXPECT_FALSE(handler->downloading());
}

} // namespace
