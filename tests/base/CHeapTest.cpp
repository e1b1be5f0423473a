/*
 * Drives a pooled heap through its public calls and judges it by three things: the pointers it
 * returns, its statistics, and the lines it logs. The system memory figures, the clock and the
 * report switch are replaced by globals that the tests set, so low memory and the passing of time
 * need no real shortage or waiting. The single-threaded tests pin down size classes, arenas,
 * rejected frees and usage reports. The threaded ones check that caches and runs kept by a thread
 * stay in the accounts, return when the thread ends, and never give one block to two owners.
 */
#include "base/CHeap.h"
#include "base/GfAlloc.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <latch>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// System memory as a test sets it.
std::atomic<uint64_t> g_free { 1ull << 40 };
std::atomic<uint64_t> g_available { 1ull << 40 };
// The two read counters let a test prove that the heap did not ask for a figure, which the figures
// themselves cannot show.
std::atomic<int> g_availableReads { 0 };
std::atomic<int> g_freeReads { 0 };
// The heap's clock, moved by the tests.
std::atomic<int64_t> g_nowMs { 1000000 };
std::atomic<int> g_reports { 0 };

uint64_t fakeFree()
{
    ++g_freeReads;
    return g_free.load();
}
uint64_t fakeAvailable()
{
    ++g_availableReads;
    return g_available.load();
}
// 8 GiB, which is the 8589934592 that the low memory warning must quote as the total.
uint64_t fakeTotal()
{
    return 8ull << 30;
}
// Counts how often the heap asks whether it may report. The answer is no, so a usage check that
// finds a reason to report shows up here without printing.
bool countReports()
{
    ++g_reports;
    return false;
}

// The heap gets functions, not figures, so a test can change a global after the heap is built and
// the next check sees it.
CHeap::Config testConfig(std::size_t initialArena = 4194304)
{
    CHeap::Config config;
    config.initialArena = initialArena;
    config.memory = CHeap::MemoryProbe { fakeFree, fakeAvailable, fakeTotal };
    config.clockMs = [] { return g_nowMs.load(); };
    config.statsEnabled = countReports;
    return config;
}

// The memory category's lines at full detail for one test.
class MemoryLog : public LineCollector {
public:
    MemoryLog() { Logger::Instance()->Enable("memory"); }
    // The level goes to a fixed 2, not to the one found at the start, so a level a test sets
    // itself does not outlast a MemoryLog.
    ~MemoryLog() override { kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Memory), 2); }
};

class CHeapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlive a test, so lowered figures are put back here. The clock and
        // g_freeReads are left as they are: a test that counts free reads zeroes the counter
        // itself.
        g_free = 1ull << 40;
        g_available = 1ull << 40;
        g_availableReads = 0;
        g_reports = 0;
    }
    // Built anew for each test, so carved and free counts start from nothing and can be compared
    // with exact numbers.
    CHeap heap { testConfig() };
};

// Reads the 4-byte type at offset 4 of the header that lies just before the data. With a 16-byte
// header that is data - 12. The copy avoids reading the bytes through a pointer of another type.
uint32_t headerType(void* data)
{
    uint32_t type;
    std::memcpy(&type, static_cast<unsigned char*>(data) - CHeap::c_headerSize + 4, sizeof type);
    return type;
}

struct ClassRow {
    const char* name;
    std::size_t size;
    // Index of the class, or -1 when the size is beyond the largest class.
    int expected;
};

class CHeapClassTest : public ::testing::TestWithParam<ClassRow> { };

TEST_P(CHeapClassTest, FirstClassThatHoldsTheSize)
{
    EXPECT_EQ(CHeap::ClassOf(GetParam().size), GetParam().expected);
}

// The rows sit on both sides of a class limit: 16 stays in class 0 while 17 moves to class 1, and
// 2064 stays in class 6 while 2065 moves to class 7.
INSTANTIATE_TEST_SUITE_P(Sizes, CHeapClassTest,
    ::testing::Values(ClassRow { "ZeroIsSmallest", 0, 0 }, ClassRow { "OneByte", 1, 0 },
        ClassRow { "ExactSmallest", 16, 0 }, ClassRow { "JustAbove16", 17, 1 }, ClassRow { "Exact272", 272, 4 },
        ClassRow { "Between528And2064", 600, 6 }, ClassRow { "Exact2064", 2064, 6 }, ClassRow { "Above2064", 2065, 7 },
        ClassRow { "Between64KAnd96K", 70000, 11 }, ClassRow { "Largest", 1048576, 18 },
        ClassRow { "AboveLargest", 1048577, -1 }),
    [](const auto& info) { return info.param.name; });

TEST_F(CHeapTest, EveryClassGivesAlignedBlocksThatHoldAPointerAndADouble)
{
    for (int c = 0; c < CHeap::c_classCount; ++c) {
        void* p = heap.New(CHeap::c_classSizes[c]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "class " << c;
        // A block in use carries its class number with the in-use flag set in the same word.
        EXPECT_EQ(headerType(p), static_cast<uint32_t>(c) | CHeap::c_typeInUse);
        auto* slot = static_cast<void**>(p);
        *slot = &heap;
        *reinterpret_cast<double*>(static_cast<char*>(p) + 8) = 2.5;
        // The fill starts behind the pointer and the double, so the pointer must still read back
        // afterwards. For the 16-byte class its length is 0.
        std::memset(static_cast<char*>(p) + 16, 0x5A, CHeap::c_classSizes[c] - 16);
        EXPECT_EQ(*slot, &heap);
        heap.Delete(p);
    }
    EXPECT_EQ(heap.GetStats().bytesInUse, 0u);
    EXPECT_EQ(heap.GetStats().rejectedFrees, 0u);
}

TEST_F(CHeapTest, FreedBlockIsReusedForTheSameClass)
{
    void* a = heap.New(300);
    heap.Delete(a);
    EXPECT_EQ(heap.New(400), a); // 300 and 400 share the 528-byte class
    // The first block is in use again, so this request has to carve a second one, which makes the
    // carved count 2.
    EXPECT_NE(heap.New(300), a);
    EXPECT_EQ(heap.GetStats().carved[5], 2u);
}

TEST_F(CHeapTest, ZeroFillClearsTheWholeClass)
{
    auto* p = static_cast<unsigned char*>(heap.New(128));
    std::memset(p, 0xFF, 128);
    heap.Delete(p);
    // 65 bytes fall in the 128-byte class like the first request, so the same block comes back
    // full of 0xFF. All 128 bytes must be cleared, not just the 65 asked for.
    auto* q = static_cast<unsigned char*>(heap.New(65, true));
    ASSERT_EQ(q, p);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(q[i], 0) << i;
}

TEST_F(CHeapTest, LargeRequestsComeFromTheCLibrary)
{
    MemoryLog log;
    // One byte more than the largest class of 1048576, so no class can hold it.
    void* p = heap.New(1048577, true);
    EXPECT_EQ(log.with("CHeap::New(1048577): BLOCK_TYPE_UNMANAGED (Task=[])").size(), 1u);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(headerType(p), CHeap::c_typeUnmanaged);
    // The header counts too: 1048577 + 16 = 1048593 bytes.
    EXPECT_EQ(heap.GetStats().bytesUnmanaged, 1048577u + CHeap::c_headerSize);
    EXPECT_EQ(static_cast<unsigned char*>(p)[1048576], 0);
    heap.Delete(p);
    EXPECT_EQ(heap.GetStats().bytesUnmanaged, 0u);
    EXPECT_EQ(heap.GetStats().bytesInUse, 0u);
}

// Ways of handing Delete something that is not a block in use. Each must be
// caught, change no list, and leave the heap working.
struct BadFreeRow {
    const char* name;
    // Prepares the bad pointer, either on the test's heap or inside the scratch bytes. The rows'
    // lambdas capture nothing, so they convert to this plain function pointer.
    void* (*make)(CHeap& heap, std::vector<unsigned char>& scratch);
    const char* logged;
};

class CHeapBadFreeTest : public CHeapTest, public ::testing::WithParamInterface<BadFreeRow> { };

TEST_P(CHeapBadFreeTest, IsCaughtAndChangesNothing)
{
    // The pattern makes the logged header fields predictable. The foreign pointer lies 64 bytes
    // in, so the 16 header bytes before it are still inside the vector.
    std::vector<unsigned char> scratch(256, 0xCC);
    void* bad = GetParam().make(heap, scratch);
    // Taken after the bad pointer is made, because the SecondDelete row does one valid New and
    // Delete on the way.
    CHeap::Stats before = heap.GetStats();
    {
        MemoryLog log;
        heap.Delete(bad);
        EXPECT_EQ(log.with(GetParam().logged).size(), 1u) << GetParam().logged;
    }
    CHeap::Stats after = heap.GetStats();
    EXPECT_EQ(after.rejectedFrees, before.rejectedFrees + 1);
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
    EXPECT_EQ(after.bytesUnmanaged, before.bytesUnmanaged);
    for (int c = 0; c < CHeap::c_classCount; ++c)
        EXPECT_EQ(after.freeCount[c], before.freeCount[c]) << "class " << c;

    // A block put on a free list by the bad Delete could be handed out twice here, and a damaged
    // list would show in the later frees.
    void* a = heap.New(40);
    void* b = heap.New(40);
    EXPECT_NE(a, b);
    heap.Delete(a);
    heap.Delete(b);
    EXPECT_EQ(heap.GetStats().rejectedFrees, after.rejectedFrees);
}

// The header rows damage one field each: the 8 bytes at p - 8 are the actual size, the 4 bytes at
// p - 12 the type. In the last row the signature and the size stay intact, so the type alone gives
// the block away: 40 is above the highest class, 18.
INSTANTIATE_TEST_SUITE_P(Frees, CHeapBadFreeTest,
    ::testing::Values(
        BadFreeRow { "ForeignPointer", [](CHeap&, std::vector<unsigned char>& s) -> void* { return s.data() + 64; },
            "m_wSignature[cccc], m_ulBlockSize[cccccccc], m_ulActualSize[cccccccccccccccc]" },
        BadFreeRow { "SecondDelete",
            [](CHeap& heap, std::vector<unsigned char>&) {
                void* p = heap.New(40);
                heap.Delete(p);
                return p;
            },
            "already deleted" },
        BadFreeRow { "HeaderOverrunByThePreviousBlock",
            [](CHeap& heap, std::vector<unsigned char>&) {
                auto* p = static_cast<unsigned char*>(heap.New(40));
                std::memset(p - 8, 0x11, 8); // the actual size
                return static_cast<void*>(p);
            },
            "CHeap::Delete Attempting to delete invalid block" },
        BadFreeRow { "TypeBeyondTheClasses",
            [](CHeap& heap, std::vector<unsigned char>&) {
                auto* p = static_cast<unsigned char*>(heap.New(40));
                uint32_t type = 40 | CHeap::c_typeInUse;
                std::memcpy(p - 12, &type, 4);
                return static_cast<void*>(p);
            },
            "CHeap::Delete - Block type=40 too large" }),
    [](const auto& info) { return info.param.name; });

TEST_F(CHeapTest, NullDeleteDoesNothing)
{
    heap.Delete(nullptr);
    EXPECT_EQ(heap.GetStats().rejectedFrees, 0u);
}

TEST(CHeapArenaTest, SpentArenaIsCutIntoSmallerBlocksBeforeAFreshOne)
{
    CHeap heap(testConfig());
    std::vector<void*> blocks;
    // The loop ends with the first block from the second arena, so the vector holds the 7710
    // blocks of the first arena and one more.
    while (heap.GetStats().arenas == 1)
        blocks.push_back(heap.New(300));
    CHeap::Stats s = heap.GetStats();
    // 7710 blocks of 544 bytes fill 4194240 bytes; the 64 left hold one block
    // of the 32-byte class, and 16 bytes are too few for any.
    EXPECT_EQ(blocks.size(), 7711u);
    EXPECT_EQ(s.carved[5], 7711u);
    EXPECT_EQ(s.carved[1], 1u);
    EXPECT_EQ(s.freeCount[1], 1u);
    // The follow-up arena has 1048576 bytes, less than the first, and one block of 528 + 16 bytes
    // is already gone from it.
    EXPECT_EQ(s.arenaLeft, 1048576u - 544u);
    for (void* p : blocks)
        heap.Delete(p);
    EXPECT_EQ(heap.GetStats().freeCount[5], 7711u);
}

TEST(CHeapArenaTest, LargestClassStillServedOnceTheFirstArenaIsSpent)
{
    CHeap heap(testConfig(65536));
    // With its header the block needs 1048592 bytes. That fits neither the 65536 of the first
    // arena nor the 1048576 a follow-up arena has in the test above, so the second arena must be
    // sized for the request.
    void* p = heap.New(1048576);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(headerType(p), 18u | CHeap::c_typeInUse);
    EXPECT_EQ(heap.GetStats().arenas, 2u);
    std::memset(p, 1, 1048576);
    heap.Delete(p);
    EXPECT_EQ(heap.New(1048000), p);
}

struct LowMemoryRow {
    const char* name;
    uint64_t freeBytes;
    uint64_t availableBytes;
    bool warns;
};

class CHeapLowMemoryTest : public CHeapTest, public ::testing::WithParamInterface<LowMemoryRow> { };

TEST_P(CHeapLowMemoryTest, WarnsOnceWhenFreeAndAvailableAreBothLow)
{
    MemoryLog log;
    g_free = GetParam().freeBytes;
    g_available = GetParam().availableBytes;
    heap.New(16);
    EXPECT_EQ(heap.IsLowMemory(), GetParam().warns);
    // Remembered after the first request, which is the one that may warn. Further reads would mean
    // that the heap goes on testing after its warning.
    int reads = g_availableReads;
    heap.New(16);
    heap.New(100000);
    EXPECT_EQ(heap.IsLowMemory(), GetParam().warns);
    std::vector<std::string> warnings = log.with("CHeap::GetBlock DANGER: Low Memory Condition; Bytes avail[");
    ASSERT_EQ(warnings.size(), GetParam().warns ? 1u : 0u);
    if (GetParam().warns) {
        EXPECT_EQ(g_availableReads, reads) << "no test after the warning";
        EXPECT_NE(warnings[0].find("avail[1048576] left of Total[8589934592]"), std::string::npos) << warnings[0];
    }
}

// Both figures must be low to warn: 4 GiB available outweighs 1 MiB free. In the last row, 2^32 +
// 1000 cut to 32 bits would be 1000 and look low.
INSTANTIATE_TEST_SUITE_P(Figures, CHeapLowMemoryTest,
    ::testing::Values(LowMemoryRow { "Plenty", 1ull << 33, 1ull << 33, false },
        LowMemoryRow { "FreeLowButCachesToSpare", 1 << 20, 1ull << 32, false },
        LowMemoryRow { "BothLow", 1 << 20, 1 << 20, true },
        LowMemoryRow { "AboveFourGiBDoesNotWrap", (1ull << 32) + 1000, (1ull << 32) + 1000, false }),
    [](const auto& info) { return info.param.name; });

TEST_F(CHeapTest, ABurstOfCarvesAsksForTheMemoryFiguresOnce)
{
    g_freeReads = 0;
    // The blocks are not given back, so each request has to carve. The clock stands still
    // meanwhile, and so one read must serve all 50.
    for (int i = 0; i < 50; ++i)
        heap.New(200000);
    EXPECT_EQ(g_freeReads.load(), 1);
    // Moving the clock by exactly the interval is enough for the next carve to ask again.
    g_nowMs += CHeap::c_lowMemoryCheckMs;
    heap.New(200000);
    EXPECT_EQ(g_freeReads.load(), 2);
}

TEST_F(CHeapTest, ThresholdZeroNeverWarns)
{
    // Both figures are then set to 0, the lowest there is, so a warning could be held back only by
    // the threshold.
    heap.SetLowMemoryThreshold(0);
    g_free = 0;
    g_available = 0;
    heap.New(16);
    EXPECT_FALSE(heap.IsLowMemory());
}

TEST_F(CHeapTest, CheckReportsWhenMemoryFellOrBlocksWereCarved)
{
    heap.CheckUsage(); // the first figure always counts as a fall
    EXPECT_EQ(g_reports, 1);
    heap.CheckUsage();
    EXPECT_EQ(g_reports, 1) << "nothing changed";
    // A fall of 20 KiB from the last figure is enough to count.
    g_available = (1ull << 40) - 20 * 1024;
    heap.CheckUsage();
    EXPECT_EQ(g_reports, 2);
    heap.New(16); // a carve, but the report is off so it stays pending
    heap.CheckUsage();
    heap.CheckUsage();
    // Both calls ask, because a refused report does not clear the pending carve: 2 + 2 = 4.
    EXPECT_EQ(g_reports, 4);
}

TEST(CHeapReportTest, OneLinePerClassWhileTheDebugFlagIsSet)
{
    Logger* logger = Logger::Instance();
    CHeap::Config config;
    // Takes the default switch in place of the counting one, so that the logger's debug flags
    // decide whether lines appear.
    config.statsEnabled = CHeap::Config {}.statsEnabled; // the logger's debug flags
    CHeap heap(config);
    heap.New(16);
    heap.New(2000);
    MemoryLog log;
    heap.PrintUsage();
    EXPECT_TRUE(log.with("-- Block=").empty()) << "bit 0 of the debug flags is clear";
    logger->setDebugFlags(1);
    heap.PrintUsage();
    heap.CheckUsage(); // the first figure counts as a fall
    // Cleared before the checks, so a failed assertion that leaves the test cannot leave the flag
    // set for later tests.
    logger->setDebugFlags(0);
    std::vector<std::string> lines = log.with("-- Block=");
    // One set of lines from PrintUsage and one from CheckUsage. The sizes are hexadecimal and
    // include the header: 2064 + 16 = 2080 = 820H, and one such block rounds down to 2K.
    ASSERT_EQ(lines.size(), 2u * CHeap::c_classCount);
    EXPECT_NE(lines[0].find("-- Block=0  Size=   20H  Count=    1  Total=    0K"), std::string::npos) << lines[0];
    EXPECT_NE(lines[6].find("-- Block=6  Size=  820H  Count=    1  Total=    2K"), std::string::npos) << lines[6];
    EXPECT_NE(lines[18].find("-- Block=18  Size=100010H  Count=    0  Total=    0K"), std::string::npos) << lines[18];
}

TEST_F(CHeapTest, ManyThreadsKeepTheirBlocksApart)
{
    std::vector<std::thread> threads;
    std::atomic<int> corrupt { 0 };
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Seeded with the thread's number, so each thread makes the same choices in every run,
            // though the interleaving still varies.
            std::mt19937 rng(t);
            std::vector<std::pair<unsigned char*, std::size_t>> held;
            for (int i = 0; i < 4000; ++i) {
                if (held.size() < 64 && (rng() & 1)) {
                    std::size_t n = 1 + rng() % 3000;
                    auto* p = static_cast<unsigned char*>(heap.New(n));
                    // Each thread fills its blocks with its own number, so a block shared by two
                    // threads shows a foreign byte when it is checked before its release.
                    std::memset(p, t, n);
                    held.emplace_back(p, n);
                } else if (!held.empty()) {
                    auto [p, n] = held.back();
                    held.pop_back();
                    for (std::size_t k = 0; k < n; ++k)
                        if (p[k] != t) {
                            ++corrupt;
                            break;
                        }
                    heap.Delete(p);
                }
            }
            for (auto [p, n] : held)
                heap.Delete(p);
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(corrupt, 0);
    EXPECT_EQ(heap.GetStats().bytesInUse, 0u);
    EXPECT_EQ(heap.GetStats().rejectedFrees, 0u);
}

// A thread's free blocks are counted while it runs and return to the shared
// lists when it ends, where another thread takes them without carving.
TEST_F(CHeapTest, ThreadCachesKeepTheFiguresAndReturnTheirBlocks)
{
    // Handshake: 1 says that the worker has freed its blocks, 2 lets it end. In between the main
    // thread reads the figures while the worker still lives and can hold the blocks in its cache.
    std::atomic<int> step { 0 };
    std::thread worker([&] {
        std::vector<void*> held;
        for (int i = 0; i < 40; ++i)
            held.push_back(heap.New(100));
        for (void* p : held)
            heap.Delete(p);
        step = 1;
        while (step != 2)
            std::this_thread::yield();
    });
    while (step != 1)
        std::this_thread::yield();
    CHeap::Stats running = heap.GetStats();
    EXPECT_EQ(running.carved[3], 40u);
    EXPECT_EQ(running.freeCount[3], 40u);
    EXPECT_EQ(running.bytesInUse, 0u);
    step = 2;
    worker.join();
    EXPECT_EQ(heap.GetStats().freeCount[3], 40u);

    std::vector<void*> again;
    for (int i = 0; i < 40; ++i)
        again.push_back(heap.New(100));
    EXPECT_EQ(heap.GetStats().carved[3], 40u);
    // The requests were for 100 bytes, but the accounts hold the full class and the header: 40 *
    // (128 + 16) = 5760.
    EXPECT_EQ(heap.GetStats().bytesInUse, 40u * (128 + CHeap::c_headerSize));
    for (void* p : again)
        heap.Delete(p);
    EXPECT_EQ(heap.GetStats().bytesInUse, 0u);
}

// Blocks smaller than a cache line carved by two threads one after the other
// lie a line apart at least: a New or Delete on one thread writes its block's
// header and would otherwise stall the other's. Each thread's run gives its
// blocks one by one, and what a thread leaves of it becomes free blocks.
class CHeapRunTest : public CHeapTest, public ::testing::WithParamInterface<ClassRow> { };

TEST_P(CHeapRunTest, ThreadsCarveFromRunsOfTheirOwn)
{
    const ClassRow& row = GetParam();
    const int cls = row.expected;
    const std::size_t blockBytes = CHeap::c_classSizes[cls] + CHeap::c_headerSize;
    // Both threads hold their runs until the two blocks are taken.
    void* first = nullptr;
    void* second = nullptr;
    // The first latch makes the second thread carve after the first. The other counts both workers
    // and the main thread, and keeps either worker from ending early: its leftover run would
    // become free blocks that the other could take.
    std::latch firstTaken(1);
    std::latch bothTaken(3);
    std::thread one([&] {
        first = heap.New(row.size);
        firstTaken.count_down();
        bothTaken.arrive_and_wait();
    });
    std::thread two([&] {
        firstTaken.wait();
        second = heap.New(row.size);
        bothTaken.arrive_and_wait();
    });
    bothTaken.arrive_and_wait();
    one.join();
    two.join();
    auto a = reinterpret_cast<uintptr_t>(first);
    auto b = reinterpret_cast<uintptr_t>(second);
    // The distance is between the starts of the blocks, so it includes one whole block: for
    // 16-byte data 32 + 64 = 96, which leaves at least a full line between them.
    EXPECT_GE(b > a ? b - a : a - b, blockBytes + 64);
    CHeap::Stats s = heap.GetStats();
    // Both threads have ended, so what was left of their runs now counts as carved and free. The
    // two blocks still held make the difference of 2.
    EXPECT_EQ(s.carved[cls], 2 * CHeap::c_runBlocks);
    EXPECT_EQ(s.freeCount[cls], 2 * CHeap::c_runBlocks - 2);
    EXPECT_EQ(s.bytesInUse, 2 * blockBytes);
    // These two go to the cache of the main thread, which is why the third thread finds two fewer
    // free blocks than were carved.
    heap.Delete(first);
    heap.Delete(second);

    // A third thread takes the free blocks the two left (one refill of its
    // cache), then carves: from a run of its own, the blocks one after the
    // other, counted as they are taken.
    const uint32_t left = 2 * CHeap::c_runBlocks - 2;
    std::vector<void*> held;
    std::thread([&] {
        for (uint32_t i = 0; i < left + 5; ++i)
            held.push_back(heap.New(row.size));
        // held[left] is the first block of the new run, so comparing starts one later and checks
        // the four distances between the five carved blocks.
        for (std::size_t i = left + 1; i < held.size(); ++i)
            EXPECT_EQ(static_cast<unsigned char*>(held[i]) - static_cast<unsigned char*>(held[i - 1]),
                static_cast<std::ptrdiff_t>(blockBytes));
        // Read while the thread still holds its run, so just the 5 blocks taken from it are
        // counted. After the thread ends the whole run counts, giving three runs.
        EXPECT_EQ(heap.GetStats().carved[cls], 2 * CHeap::c_runBlocks + 5);
    }).join();
    for (void* p : held)
        heap.Delete(p);
    s = heap.GetStats();
    EXPECT_EQ(s.carved[cls], 3 * CHeap::c_runBlocks);
    EXPECT_EQ(s.freeCount[cls], s.carved[cls]);
    EXPECT_EQ(s.bytesInUse, 0u);
    EXPECT_EQ(s.rejectedFrees, 0u);
}

// With the header these blocks take 32 and 48 bytes, both below a line of 64.
INSTANTIATE_TEST_SUITE_P(Classes, CHeapRunTest,
    ::testing::Values(ClassRow { "Sixteen", 16, 0 }, ClassRow { "ThirtyTwo", 32, 1 }),
    [](const auto& info) { return info.param.name; });

// Blocks taken on one thread and given back on another: the figures add up
// on the way and at the end, and a second Delete is still caught.
TEST_F(CHeapTest, BlocksReleasedOnAnotherThreadKeepTheAccounts)
{
    std::vector<void*> blocks;
    std::thread([&] {
        // The sizes run from 16 to 1816 in steps of 300 and reach classes 0, 5 and 6.
        for (int i = 0; i < 500; ++i)
            blocks.push_back(heap.New(16 + (i % 7) * 300));
    }).join();
    EXPECT_GT(heap.GetStats().bytesInUse, 0u);
    for (void* p : blocks)
        heap.Delete(p);
    EXPECT_EQ(heap.GetStats().bytesInUse, 0u);
    CHeap::Stats s = heap.GetStats();
    uint32_t carved = 0, free = 0;
    for (int c = 0; c < CHeap::c_classCount; ++c) {
        carved += s.carved[c];
        free += s.freeCount[c];
    }
    // With nothing in use, each carved block must be on some free list, wherever it was released.
    EXPECT_EQ(free, carved);
    {
        MemoryLog log;
        heap.Delete(blocks[0]);
        EXPECT_EQ(log.with("already deleted").size(), 1u);
    }
    EXPECT_EQ(heap.GetStats().rejectedFrees, 1u);
}

// Threads that release the same blocks at once: one Delete of each block
// wins, the others are caught as repeated, and the lists stay whole (a block
// put on two lists makes a later New hand it out twice, or a list loop on
// itself so that GetStats never returns).
struct RaceRow {
    const char* name;
    std::vector<std::size_t> sizes; // cycled over the blocks of a round
};

class CHeapDoubleFreeRaceTest : public CHeapTest, public ::testing::WithParamInterface<RaceRow> { };

TEST_P(CHeapDoubleFreeRaceTest, OneDeleteWinsAndTheListsStayWhole)
{
    constexpr int c_threads = 8;
    constexpr int c_rounds = 60;
    constexpr int c_blocks = 48;
    const std::vector<std::size_t>& sizes = GetParam().sizes;
    // Thousands of repeated frees: their lines stay off the console.
    KvLogger* memoryLog = Logger::Instance()->categoryLogger(LogCat::Memory);
    const int level = kvLogGetLevel(memoryLog);
    kvLogSetLevel(memoryLog, 1); // fatal lines only
    // A corrupt list may loop: the test then ends the binary instead of
    // hanging the run.
    auto done = std::async(std::launch::async, [&] {
        std::vector<void*> blocks(c_blocks);
        // One place for each freeing thread and one for the thread that hands out the blocks. Each
        // round passes the gate twice, so the vector is written only while the freeing threads
        // wait.
        std::barrier gate(c_threads + 1);
        std::atomic<bool> stop { false };
        std::vector<std::thread> freers;
        for (int t = 0; t < c_threads; ++t)
            freers.emplace_back([&] {
                for (;;) {
                    gate.arrive_and_wait(); // the round's blocks are ready
                    if (stop.load())
                        return;
                    for (void* p : blocks)
                        heap.Delete(p);
                    gate.arrive_and_wait(); // every thread has freed them all
                }
            });
        std::set<void*> handedOut;
        int twice = 0;
        for (int round = 0; round < c_rounds; ++round) {
            handedOut.clear();
            for (int i = 0; i < c_blocks; ++i) {
                blocks[i] = heap.New(sizes[i % sizes.size()]);
                // The insert fails when the pointer was already handed out in this round. The set
                // is cleared between rounds, since the blocks are then free and may rightly come
                // back.
                twice += !handedOut.insert(blocks[i]).second;
            }
            gate.arrive_and_wait();
            gate.arrive_and_wait();
        }
        // Set before the gate opens, so the freeing threads see it as they pass and return without
        // touching the blocks.
        stop.store(true);
        gate.arrive_and_wait();
        for (auto& freer : freers)
            freer.join();
        EXPECT_EQ(twice, 0) << "New handed out a block that was still in use";

        CHeap::Stats s = heap.GetStats();
        // For each block one of the 8 threads wins and 7 are refused: 7 * 60 * 48 = 20160.
        EXPECT_EQ(s.rejectedFrees, uint32_t((c_threads - 1) * c_rounds * c_blocks));
        EXPECT_EQ(s.bytesInUse, 0u);
        for (int c = 0; c < CHeap::c_classCount; ++c)
            EXPECT_EQ(s.freeCount[c], s.carved[c]) << "class " << c;
        // Every free block comes back once, without a carve.
        std::set<void*> again;
        for (int i = 0; i < c_blocks; ++i)
            EXPECT_TRUE(again.insert(heap.New(sizes[i % sizes.size()])).second) << "block " << i;
        CHeap::Stats after = heap.GetStats();
        for (int c = 0; c < CHeap::c_classCount; ++c)
            EXPECT_EQ(after.carved[c], s.carved[c]) << "class " << c;
        for (void* p : again)
            heap.Delete(p);
        EXPECT_EQ(heap.GetStats().bytesInUse, 0u);
    });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "CHeapDoubleFreeRaceTest: the race did not end: a free list loops\n");
        // Leaving the test normally would not end it: the destructor of a future from std::async
        // waits for its task, which here may never finish.
        std::_Exit(1);
    }
    kvLogSetLevel(memoryLog, level);
    // Passes on an exception from the task, after the log level has been put back.
    done.get();
}

INSTANTIATE_TEST_SUITE_P(Classes, CHeapDoubleFreeRaceTest,
    ::testing::Values(RaceRow { "ThroughTheThreadCaches", { 16, 32, 100, 300, 2000 } },
        RaceRow { "UnderTheHeapMutex", { 20000, 70000 } }),
    [](const auto& info) { return info.param.name; });

// A heap that goes while the thread's cache holds its blocks: a later heap at
// work on the same thread starts with an empty cache of its own.
TEST(CHeapCacheTest, NextHeapOnTheThreadStartsClean)
{
    // Held by pointer so that it can be destroyed in mid-test, while the thread goes on.
    auto first = std::make_unique<CHeap>(testConfig(65536));
    first->Delete(first->New(64));
    first.reset();
    CHeap second(testConfig(65536));
    void* p = second.New(64);
    // A fresh carve shows that the block freed into the first heap was not handed out again.
    EXPECT_EQ(second.GetStats().carved[2], 1u);
    EXPECT_EQ(second.GetStats().freeCount[2], 0u);
    second.Delete(p);
    EXPECT_EQ(second.GetStats().freeCount[2], 1u);
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(CHeapTest, FreedDataIsPoisonedForAddressSanitizer)
{
    auto* p = static_cast<char*>(heap.New(100));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 99));
    heap.Delete(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    // The request was for 100 bytes, but the block has 128, so 127 is its last byte. Poison covers
    // the whole class after Delete and is lifted from all of it by the next New.
    EXPECT_TRUE(__asan_address_is_poisoned(p + 127));
    EXPECT_EQ(heap.New(100), p);
    EXPECT_FALSE(__asan_address_is_poisoned(p + 127));
}

TEST_F(CHeapTest, UseAfterDeleteIsReported)
{
    // Volatile keeps the compiler from dropping the write below, whose result nothing reads.
    auto* p = static_cast<volatile char*>(heap.New(100));
    heap.Delete(const_cast<char*>(p));
    EXPECT_DEATH(p[10] = 1, "use-after-poison");
}
#endif

TEST(CHeapSingletonTest, GfAllocContainersLiveOnTheProgramHeap)
{
    CHeap* heap = CHeap::Instance();
    ASSERT_EQ(heap, CHeap::Instance());
    EXPECT_TRUE(CHeap::g_iAlreadyInitialized.load());
    using Map = std::map<int, int, std::less<int>, GfAlloc<std::pair<const int, int>>>;
    // This heap is shared by the whole program, so the test compares with the figure found here
    // and not with zero.
    uint64_t before = heap->GetStats().bytesInUse;
    {
        Map m;
        std::list<double, GfAlloc<double>> l;
        for (int i = 0; i < 200; ++i) {
            m[i] = i;
            l.push_back(i);
        }
        EXPECT_DOUBLE_EQ(l.back(), 199.0);
        EXPECT_GT(heap->GetStats().bytesInUse, before);
    }
    EXPECT_EQ(heap->GetStats().bytesInUse, before);
    // Map nodes are 64-byte blocks: a second map reuses the released ones.
    uint32_t carved = heap->GetStats().carved[2];
    {
        Map m;
        for (int i = 0; i < 200; ++i)
            m[i] = i;
    }
    EXPECT_EQ(heap->GetStats().carved[2], carved);
}

class CHeapSystemTest : public SysRootTest { };

TEST_F(CHeapSystemTest, KernelSettingsGoBelowTheSystemRoot)
{
    // The starting values differ from the expected ones, so a match proves that the call wrote
    // below the test's root.
    sysroot.write("/proc/sys/vm/min_free_kbytes", "1024");
    sysroot.write("/proc/sys/vm/drop_caches", "0");
    CHeap::PrepareSystemMemory();
    EXPECT_EQ(sysroot.read("/proc/sys/vm/min_free_kbytes"), "4096");
    EXPECT_EQ(sysroot.read("/proc/sys/vm/drop_caches"), "3");
}

} // namespace
